// A program folder reached through links (its INIT.INI, 用户文件 or 集成工具 kept elsewhere), the
// host's own files at its top, and links where a command makes its folders: what the host keeps is
// never written over on any way its path is reached, a link is never taken for a folder a command made,
// and a name held by a link to nothing is refused at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/ini.h"
#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry under `folder`: a file by its bytes, a link by where it leads, a folder by its name.
std::map<std::string, std::string> Tree(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().lexically_relative(folder).string();
    if (it->is_symlink())
      tree[name] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_regular_file())
      tree[name] = Bytes(it->path());
    else
      tree[name] = "folder";
  }
  return tree;
}

class PathsThroughLinksTest : public ::testing::Test {
 protected:
  fs::path At(const std::string& name) const { return scratch_.path() / name; }
  std::string Text(const std::string& name) const { return At(name).string(); }

  int Run(const std::vector<std::string>& arguments) { return fixtures::RunKdxml(arguments, output_); }
  int RunIn(const fs::path& root, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--root", root.string()});
    return Run(arguments);
  }
  void MakeSamples() {
    ASSERT_EQ(Run({"make-sample", Text("c.gxtb"), "--control-price", "--units", "1", "--items", "2"}), 0)
        << output_;
    ASSERT_EQ(Run({"make-sample", Text("t.gxzb"), "--units", "1", "--items", "2"}), 0) << output_;
  }
  void Install(const fs::path& root) { ASSERT_EQ(RunIn(root, {"init-host"}), 0) << output_; }
  // Moves `name` of the program folder `root` to `elsewhere` and leaves a link to it in its place.
  static void LinkAway(const fs::path& root, const std::string& name, const fs::path& elsewhere) {
    fs::create_directories(elsewhere.parent_path());
    fs::rename(root / name, elsewhere);
    fs::create_symlink(elsewhere, root / name);
  }

  fixtures::ScratchFolder scratch_;
  std::string output_;
};

// INIT.INI, 用户文件 and 集成工具 each a link out of the program folder, and the files an installation
// holds at its top: every command line that would write one of them, or a place only the host's folders
// or projects hold, is refused (with --root and without, where the command runs without) and leaves
// every file as it was.
TEST_F(PathsThroughLinksTest, NoCommandWritesWhatTheHostKeepsOnAnyWay) {
  MakeSamples();
  const fs::path h = At("H");
  Install(h);
  ASSERT_EQ(RunIn(h, {"import-headless", Text("c.gxtb"), (h / "用户文件" / "P").string()}), 0) << output_;
  ASSERT_EQ(RunIn(h, {"pack-project", "P", Text("P.V17")}), 0) << output_;
  LinkAway(h, "INIT.INI", At("shared/INIT.INI"));
  LinkAway(h, "用户文件", At("data/projects"));
  LinkAway(h, "集成工具", At("tools/集成工具"));
  fs::create_directory(At("data/projects/导出"));
  const std::string H = h.string();
  struct Case {
    std::vector<std::string> arguments;
    bool needs_root;
  };
  const Case cases[] = {
      {{"make-sample", H + "/INIT.INI", "--overwrite"}, false},
      {{"make-sample", H + "/ztb.db", "--overwrite"}, false},
      {{"make-sample", H + "/Zjk.INI", "--overwrite"}, false},
      {{"make-sample", H + "/XMLTEST.EXE", "--overwrite"}, false},
      {{"make-sample", H + "/集成工具/GxZb.QnSys", "--overwrite"}, false},
      {{"make-sample", H + "/用户文件/导出/x.gxzb"}, false},
      {{"make-sample", H + "/用户文件/P/x.gxzb"}, false},
      {{"make-project", H + "/ztb.db", "--overwrite"}, false},
      {{"export", "P", H + "/ztb.db", "--kind", "control-price", "--continue", "--overwrite"}, true},
      {{"export", "P", H + "/xmltest.exe", "--kind", "tender", "--continue", "--overwrite"}, true},
      {{"pack-project", "P", H + "/Zjk.INI", "--overwrite"}, true},
      {{"import-headless", Text("c.gxtb"), H + "/ztb.db", "--overwrite"}, true},
      {{"import-headless", Text("c.gxtb"), H + "/用户文件"}, true},
      {{"import-headless", Text("c.gxtb"), H + "/用户文件/"}, true},
      {{"convert", "import", Text("P.V17"), "--target", H + "/用户文件/Q2"}, true},
      {{"convert", "import", Text("P.V17"), "--target", H + "/ztb.db"}, true},
  };
  const std::map<std::string, std::string> before = Tree(scratch_.path());
  for (const Case& c : cases) {
    for (const bool root : {true, false}) {
      if (!root && c.needs_root) continue;
      std::vector<std::string> arguments = c.arguments;
      if (root) arguments.insert(arguments.begin(), {"--root", H});
      std::string line;
      for (const std::string& word : arguments) line += word + " ";
      SCOPED_TRACE(line);
      EXPECT_EQ(Run(arguments), 1) << output_;
      EXPECT_NE(output_.find("kdxml: "), std::string::npos) << output_;
      EXPECT_TRUE(Tree(scratch_.path()) == before) << output_;
    }
  }
  // A file of another name at the top stays the user's to write.
  EXPECT_EQ(Run({"make-sample", H + "/mine.gxzb"}), 0) << output_;
}

// The host files named as INIT.INI is named: what each is and the program folder it belongs to.
TEST_F(PathsThroughLinksTest, AHostFileIsNamedForWhatItIs) {
  const fs::path h = At("H");
  Install(h);
  const struct {
    std::string file;
    std::string named;
  } cases[] = {
      {"INIT.INI", "is the settings file INIT.INI of the program folder "},
      {"ztb.db", "is the browse template ztb.db of the program folder "},
      {"zjk.ini", "is the reference solutions Zjk.INI of the program folder "},
      {"xmltest.exe", "is the format validator xmltest.exe of the program folder "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Run({"make-sample", (h / c.file).string(), "--overwrite"}), 1) << output_;
    EXPECT_NE(output_.find(c.named + h.string() + "; nothing was written"), std::string::npos) << output_;
  }
}

// A link that leads nowhere, where a command would make a folder above its project, is never taken
// for a folder it made: the command fails and the link is there afterwards.
TEST_F(PathsThroughLinksTest, ALinkToNothingAboveATargetStays) {
  MakeSamples();
  const fs::path h = At("H7");
  Install(h);
  fs::remove_all(h / "用户文件");
  fs::create_symlink(At("unmounted/projects"), h / "用户文件");
  fs::create_directory(At("out"));
  fs::create_symlink(At("nothing"), At("out/dl"));
  const std::vector<std::string> commands[] = {
      {"import", Text("t.gxzb"), "--project-no", "Z"},
      {"import-headless", Text("c.gxtb"), Text("out/dl/P")},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front());
    EXPECT_EQ(RunIn(h, command), 1) << output_;
    EXPECT_TRUE(fs::is_symlink(h / "用户文件"));
    EXPECT_TRUE(fs::is_symlink(At("out/dl")));
  }
}

// A project's name held by a link to nothing is taken: the window's import says so, the headless one
// names the link; both end at once.
TEST_F(PathsThroughLinksTest, ALinkToNothingAtTheProjectIsRefusedAtOnce) {
  MakeSamples();
  const fs::path h = At("H");
  Install(h);
  fs::create_symlink(At("nonexistent"), h / "用户文件" / "DLP");
  EXPECT_EQ(RunIn(h, {"import", Text("t.gxzb"), "--project-no", "DLP"}), 1) << output_;
  EXPECT_NE(output_.find("工程号已存在，请重新输入!"), std::string::npos) << output_;
  EXPECT_NE(output_.find("by a link to a missing folder"), std::string::npos) << output_;
  EXPECT_EQ(RunIn(h, {"import-headless", Text("c.gxtb"), (h / "用户文件" / "DLP").string()}), 1) << output_;
  EXPECT_NE(output_.find("it is a link to " + Text("nonexistent") + ", which does not exist"),
            std::string::npos)
      << output_;
  EXPECT_TRUE(fs::is_symlink(h / "用户文件" / "DLP"));
  EXPECT_FALSE(fs::exists(At("nonexistent")));
}

// A folder given as a shell's completion types it, with a trailing slash, is the project folder it
// names, and the project's number is its name.
TEST_F(PathsThroughLinksTest, ATrailingSlashKeepsTheProjectNumber) {
  MakeSamples();
  const fs::path h = At("H");
  Install(h);
  ASSERT_EQ(RunIn(h, {"import-headless", Text("c.gxtb"), (h / "用户文件" / "T1").string() + "/"}), 0)
      << output_;
  EXPECT_NE(output_.find("project imported into " + (h / "用户文件" / "T1").string() + "\n"),
            std::string::npos)
      << output_;
  EXPECT_EQ(IniReadString((h / "用户文件" / "T1" / "000.GC").string(), "工程档案", "工程号", ""), "T1");
}

// Two imports whose new parent folders are shared: both succeed when neither is stopped, and one
// stopped as it starts leaves the other whole. Several rounds, each in new folders.
TEST_F(PathsThroughLinksTest, ImportsSharingNewParentsLeaveEachOtherWhole) {
  MakeSamples();
  const fs::path h = At("H");
  Install(h);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    const fs::path shared = At("out") / std::to_string(round) / "a" / "b";
    const bool stop_first = round % 2 == 1;
    fixtures::KdxmlIo first_io, second_io;
    first_io.output = At("first.txt");
    second_io.output = At("second.txt");
    const int first = fixtures::StartKdxml(
        {"--root", h.string(), "import-headless", Text("c.gxtb"), (shared / "P").string()}, first_io);
    const int second = fixtures::StartKdxml(
        {"--root", h.string(), "import-headless", Text("c.gxtb"), (shared / "Q").string()}, second_io);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    if (stop_first) ::kill(first, SIGTERM);
    const int first_status = fixtures::WaitKdxml(first);
    EXPECT_EQ(fixtures::WaitKdxml(second), 0) << Bytes(At("second.txt"));
    EXPECT_TRUE(fs::exists(shared / "Q" / "000.GC"));
    if (!stop_first) {
      EXPECT_EQ(first_status, 0) << Bytes(At("first.txt"));
      EXPECT_TRUE(fs::exists(shared / "P" / "000.GC"));
    }
  }
}

}  // namespace
