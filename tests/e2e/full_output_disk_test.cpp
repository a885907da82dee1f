// An export or a pack whose OUT lies on a full disk: refused before its first change, naming OUT, the
// folder and the reason; the project, the program folder and the full disk stay as they were. The disk
// is a small tmpfs filled to its last block, mounted in this test's own mount namespace (root only).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_folders.h"
#include "fixtures/host_installation.h"
#include "fixtures/recalculated_project.h"
#include "fixtures/scratch_folder.h"
#include "platform/shared_folders/system_reason.h"

namespace {

namespace fs = std::filesystem;

// Writes into the folder until its disk takes no more.
void Fill(const fs::path& folder) {
  std::ofstream filler(folder / "filler", std::ios::binary);
  const std::string block(4096, 'x');
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
  }
}

TEST(FullOutputDisk, AnExportAndAPackOntoAFullDiskAreRefusedBeforeAnyChange) {
  const fixtures::RecalculatedProject project;
  const std::string root = project.root().string();
  const fixtures::ScratchFolder scratch;
  const fs::path disk = scratch.path() / "满盘";
  const e2e::TmpfsMount mount(disk, 256 << 10, false);
  if (!mount.mounted()) GTEST_SKIP() << "needs root with CAP_SYS_ADMIN to mount a small tmpfs in a mount namespace of its own";
  Fill(disk);
  const fs::path folder = disk / "导出";
  fs::create_directory(folder);
  const struct {
    std::vector<std::string> command;
    std::string refusal;
  } cases[] = {
      {{"export", "CP1", (folder / "控制价.gxtb").string(), "--kind", "control-price", "--continue"},
       "kdxml: cannot write " + (folder / "控制价.gxtb").string() + " into " + folder.string() + ": " +
           platform::SystemReasonText(ENOSPC) + "; nothing was exported; room made on its disk"},
      // A missing folder of OUT is no change yet: the nearest folder there is asked.
      {{"export", "CP1", (folder / "新" / "招标.gxzb").string(), "--kind", "tender", "--continue"},
       "kdxml: cannot write " + (folder / "新" / "招标.gxzb").string() + " into " + folder.string() + ": " +
           platform::SystemReasonText(ENOSPC) + "; nothing was exported"},
      {{"pack-project", "CP1", (folder / "CP1.V17").string()},
       "kdxml: cannot write the archive " + (folder / "CP1.V17").string() + " into " + folder.string() + ": " +
           platform::SystemReasonText(ENOSPC) + "; nothing was packed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command.front() + " " + c.command[2]);
    const e2e::Listing program_folder = e2e::ListingOf(project.root());
    const e2e::Listing full_disk = e2e::ListingOf(disk);
    std::vector<std::string> arguments = {"--root", root};
    arguments.insert(arguments.end(), c.command.begin(), c.command.end());
    std::string output;
    EXPECT_EQ(fixtures::RunKdxml(arguments, output), 1) << output;
    EXPECT_NE(output.find(c.refusal), std::string::npos) << output;
    EXPECT_EQ(e2e::ChangedEntries(program_folder, e2e::ListingOf(project.root())), std::vector<std::string>{});
    EXPECT_EQ(e2e::ChangedEntries(full_disk, e2e::ListingOf(disk)), std::vector<std::string>{});
  }
}

// A disk with a few blocks left takes OUT's first bytes, not the whole file: the export does its work,
// then tells the disk, the room the file takes and the room left, that OUT was not written and the
// project keeps only the refresh of its units' archives; no part of the file is left on the disk.
TEST(FullOutputDisk, AnExportThatMeetsAFullDiskAfterItsWorkNamesTheRoomItNeeded) {
  const fixtures::RecalculatedProject project;
  const fixtures::ScratchFolder scratch;
  const fs::path disk = scratch.path() / "满盘";
  const e2e::TmpfsMount mount(disk, 2 << 20, false);
  if (!mount.mounted()) GTEST_SKIP() << "needs root with CAP_SYS_ADMIN to mount a small tmpfs in a mount namespace of its own";
  const fs::path folder = disk / "导出";
  fs::create_directory(folder);
  // The disk filled, then three blocks given back: room for the file's start only.
  Fill(disk);
  fs::resize_file(disk / "filler", fs::file_size(disk / "filler") - 3 * 4096);
  const fs::path out = folder / "控制价.gxtb";
  const e2e::Listing program_folder = e2e::ListingOf(project.root());
  const e2e::Listing full_disk = e2e::ListingOf(disk);
  std::string output;
  EXPECT_EQ(fixtures::RunKdxml({"--root", project.root().string(), "export", "CP1", out.string(), "--kind",
                                "control-price", "--continue"},
                               output),
            1)
      << output;
  for (const std::string& said :
       {"文件保存失败：" + out.string() + ": " + platform::SystemReasonText(ENOSPC) + ": the file takes ",
        " KB, and the disk mounted at " + disk.string() + " (which holds " + folder.string() + ") has ",
        " KB left for it; " + out.string() + " was not written, and nothing of the project changed but what "
        "every export refreshes before it writes (its units' 000.GC and tender material lists); room made on "
        "that disk lets the export write it"})
    EXPECT_NE(output.find(said), std::string::npos) << said << "\n" << output;
  for (const std::string& changed : e2e::ChangedEntries(program_folder, e2e::ListingOf(project.root())))
    EXPECT_TRUE(changed.ends_with("/000.GC") && changed.find("/CP1/") != std::string::npos) << changed;
  // No part of OUT left beside it.
  EXPECT_EQ(e2e::ChangedEntries(full_disk, e2e::ListingOf(disk)), std::vector<std::string>{});
}

}  // namespace
