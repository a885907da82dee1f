// A command in another pid namespace (a container sharing the folder) sees no process of the export
// that is writing OUT.part<pid>-…: its export into the same OUT keeps that file, which its maker holds
// as live, and the first export still puts its file in place.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/host_installation.h"
#include "fixtures/recalculated_project.h"
#include "fixtures/scratch_folder.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> PartFilesIn(const fs::path& folder, const std::string& of) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(of + ".part")) names.push_back(entry.path().filename().string());
  return names;
}

TEST(LivePartFile, AnExportInAnotherPidNamespaceKeepsALiveExportsFile) {
  const std::optional<std::string> unshare = platform::FindProgram("unshare");
  if (!unshare) GTEST_SKIP() << "no unshare program to run a command in another pid namespace";
  const std::vector<std::string> in_namespace = {*unshare, "-p", "-f", "--mount-proc"};
  std::vector<std::string> probe(in_namespace.begin() + 1, in_namespace.end());
  probe.emplace_back("true");
  if (const platform::RunResult tried = platform::RunProgram(*unshare, probe); !tried.succeeded())
    GTEST_SKIP() << "cannot make a pid namespace here (needs root or user namespaces): " << tried.output << tried.error;

  const fixtures::RecalculatedProject project;
  // A second project to export into the same OUT: the first export holds its own project meanwhile.
  fs::copy(project.project_dir(), project.root() / "用户文件" / "CP2", fs::copy_options::recursive);
  const fixtures::ScratchFolder outside;
  const fs::path out = outside.path() / "cp.gxtb";
  fixtures::WriteFile(out, "earlier");
  const auto export_of = [&](const std::string& number) {
    return std::vector<std::string>{"--root", project.root().string(), "export", number, out.string(),
                                    "--kind", "control-price", "--continue", "--overwrite"};
  };

  fixtures::KdxmlIo held;
  held.output = outside.path() / "first.txt";
  held.environment = {{"KDXML_HOLD_AT", "export-part-made"}};
  const int first = fixtures::StartKdxml(export_of("CP1"), held);
  ASSERT_GT(first, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, WUNTRACED), first);
  ASSERT_TRUE(WIFSTOPPED(status)) << fixtures::ReadFile(held.output);
  const std::vector<std::string> live = PartFilesIn(outside.path(), "cp.gxtb");
  ASSERT_EQ(live.size(), 1u);

  fixtures::KdxmlIo second;
  second.output = outside.path() / "second.txt";
  second.run_under = in_namespace;
  EXPECT_EQ(fixtures::RunKdxml(export_of("CP2"), second), 0) << fixtures::ReadFile(second.output);
  EXPECT_EQ(PartFilesIn(outside.path(), "cp.gxtb"), live);

  ::kill(first, SIGCONT);
  EXPECT_EQ(fixtures::WaitKdxml(first), 0) << fixtures::ReadFile(held.output);
  EXPECT_EQ(PartFilesIn(outside.path(), "cp.gxtb"), std::vector<std::string>{});
  EXPECT_NE(fixtures::ReadFile(out), "earlier");
}

}  // namespace
