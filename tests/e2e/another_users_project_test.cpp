// A command never changes a project it cannot change whole. Two users of one program folder: A (a
// numeric user the system has no name for) owns the projects, B (nobody, through setpriv) runs the
// commands. Every writer run by B on A's project of the shared group, one of whose units B may not
// write, either does its work whole or is refused before its first change, naming the first file or
// folder in its way and its owner, the projects folder byte for byte as it was; so is an export of a
// project one unit database of which the group may not write. `convert upgrade --all`
// upgrades B's own old projects and passes over A's. The test runs as root and is skipped where it
// cannot run a command as another user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_folders.h"
#include "e2e/program_folder_users.h"

namespace {

namespace fs = std::filesystem;
using e2e::Snapshot;

// A, the owner of the projects: a user the system knows by number only.
constexpr unsigned kOwner = 4100;

// Gives the tree to `user`:`group`, its folders and files the modes given.
void Give(const fs::path& tree, unsigned user, unsigned group, unsigned folder_mode, unsigned file_mode) {
  auto give = [&](const fs::path& path) {
    ASSERT_EQ(::lchown(path.c_str(), user, group), 0) << path;
    if (!fs::is_symlink(path)) fs::permissions(path, static_cast<fs::perms>(fs::is_directory(path) ? folder_mode : file_mode));
  };
  give(tree);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree)) give(entry.path());
}

class AnotherUsersProjectTest : public e2e::ProgramFolderUsersTest {
 protected:
  void SetUp() override {
    if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
    ProgramFolderUsersTest::SetUp();
  }
  fs::path Projects() const { return Root() / "用户文件"; }
  // Something of the sharing left in the projects folder (an unpacked copy, a summary set aside).
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Projects()))
      if (entry.path().filename().string().starts_with(".kdxml")) found.push_back(entry.path().string());
    return found;
  }
};

// The shared group's project R of A (2775 folders, 664 files of group nobody), its first unit A's
// alone (755, 644): every writer of B is refused before it changes anything, but the one that writes
// only what the group may write, which is done.
TEST_F(AnotherUsersProjectTest, AWriterOfAnotherUsersProjectIsRefusedBeforeItsFirstChangeOrDoneWhole) {
  ASSERT_EQ(OnRoot({"import-headless", File("c.gxtb"), (Projects() / "R").string()}), 0) << output_;
  ASSERT_EQ(OnRoot({"host-recalc", "R"}), 0) << output_;
  ASSERT_EQ(OnRoot({"pack-project", "R", File("priced.V17")}), 0) << output_;
  ASSERT_EQ(Run({"make-project", File("R.V16"), "--version", "V16", "--units", "1", "--items", "3"}), 0) << output_;
  std::vector<fs::path> units;
  for (const fs::directory_entry& entry : fs::directory_iterator(Projects() / "R"))
    if (entry.is_directory()) units.push_back(entry.path());
  ASSERT_FALSE(units.empty());
  std::sort(units.begin(), units.end());
  const fs::path unit = units.front();
  for (const char* shared : {"用户文件", "TMP", "集成工具"}) {
    ASSERT_EQ(::chown((Root() / shared).c_str(), 0, kOtherUser), 0);
    fs::permissions(Root() / shared, static_cast<fs::perms>(02775));
  }
  Give(Projects() / "R", kOwner, kOtherUser, 02775, 0664);
  Give(unit, kOwner, kOwner, 0755, 0644);
  const std::string owner = " (owner " + std::to_string(kOwner) + ")";
  const std::string refused = "this user may not write project R" + owner + ": may not write " + unit.string() + owner;

  struct Case {
    const char* name;
    std::vector<std::string> command;
    int exit_status;
    std::string said;  // what the output holds: the refusal naming what is in A's unit, or the result
  };
  const Case cases[] = {
      {"import-headless over the project",
       {"import-headless", File("c.gxtb"), (Projects() / "R").string(), "--overwrite"},
       1,
       refused},
      {"import under its number", {"import", File("c.gxtb"), "--control-price", "--project-no", "R"}, 1, "工程号已存在"},
      {"import-pricing under its number",
       {"import-pricing", File("priced.V17"), "--tender", File("t.gxzb"), "--project-no", "R"},
       1,
       "工程号已存在"},
      {"host-recalc", {"host-recalc", "R"}, 1, refused},
      {"export, which refreshes the units' 000.GC",
       {"export", "R", File("out.gxtb"), "--kind", "control-price", "--continue"},
       1,
       refused},
      {"convert upgrade", {"convert", "upgrade", "R", "--host-version", "16", "--rule", "国标"}, 1, refused},
      {"convert import --overwrite",
       {"convert", "import", File("R.V16"), "--overwrite", "--host-version", "17", "--rule", "国标"},
       1,
       refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::map<std::string, std::string> before = Snapshot(Projects());
    EXPECT_EQ(RunAsOtherUser(c.command), c.exit_status) << output_;
    EXPECT_NE(output_.find(c.said), std::string::npos) << output_;
    EXPECT_TRUE(Snapshot(Projects()) == before) << output_;
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }

  // The import into the folder of a stopped import (no --overwrite) is refused the same way.
  fixtures::WriteFile(Projects() / "R" / "导入未完成.txt", "");
  {
    const std::map<std::string, std::string> before = Snapshot(Projects());
    EXPECT_EQ(RunAsOtherUser({"import-headless", File("c.gxtb"), (Projects() / "R").string()}), 1) << output_;
    EXPECT_NE(output_.find(refused), std::string::npos) << output_;
    EXPECT_TRUE(Snapshot(Projects()) == before) << output_;
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }
  fs::remove(Projects() / "R" / "导入未完成.txt");

  // The keys go into the project's own 000.GC, which the group may replace: done.
  EXPECT_EQ(RunAsOtherUser({"project-archive", "R", "--set", "工期要求=100天"}), 0) << output_;
  EXPECT_NE(output_.find("工期要求=100天"), std::string::npos) << output_;

  // Once the group may write the unit too, the change is allowed whole and goes through.
  Give(unit, kOwner, kOtherUser, 02775, 0664);

  // But for one file: the unit's 工程库.DB, which a bid or control-price export updates in place (its
  // tender material lists), is refused before the export replaces any unit's 000.GC; a tender export
  // does not write it.
  fs::permissions(unit / "工程库.DB", static_cast<fs::perms>(0644));
  {
    const std::map<std::string, std::string> before = Snapshot(Projects());
    for (const char* kind : {"control-price", "bid"}) {
      SCOPED_TRACE(kind);
      EXPECT_EQ(RunAsOtherUser({"export", "R", File("out.gxtb"), "--kind", kind, "--continue"}), 1) << output_;
      EXPECT_NE(output_.find("this user may not write project R" + owner + ": may not write " +
                             (unit / "工程库.DB").string() + owner + ": its owner " + std::to_string(kOwner) +
                             " or the administrator may give this user the right to write it; nothing was changed"),
                std::string::npos)
          << output_;
      EXPECT_TRUE(Snapshot(Projects()) == before) << output_;
    }
    RunAsOtherUser({"export", "R", File("out.gxzb"), "--kind", "tender", "--continue"});
    EXPECT_EQ(output_.find("may not write project R"), std::string::npos) << output_;
  }
  fs::permissions(unit / "工程库.DB", static_cast<fs::perms>(0664));
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"host-recalc", "R"},
        {"import-headless", File("c.gxtb"), (Projects() / "R").string(), "--overwrite"},
        {"convert", "upgrade", "R", "--host-version", "16", "--rule", "国标"}}) {
    SCOPED_TRACE(command.front());
    EXPECT_EQ(RunAsOtherUser(command), 0) << output_;
    EXPECT_EQ(output_.find("may not"), std::string::npos) << output_;
  }
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// In a projects folder open to every user (1777), B's --all upgrades B's own old projects and passes
// over A's, which B may not write (BIG1) or not even read (PRIVA, made under umask 077): named with
// their owner, nothing of them copied, and the last line and the exit status tell that not every
// project was upgraded. B's list names PRIVA as one it cannot show.
TEST_F(AnotherUsersProjectTest, UpgradeAllPassesOverTheProjectsOfAnotherUser) {
  fs::permissions(Projects(), static_cast<fs::perms>(01777));
  for (const char* project : {"OLD1", "OLD2", "BIG1", "PRIVA"})
    ASSERT_EQ(Run({"make-project", (Projects() / project).string(), "--version", "V2010", "--units", "2", "--items", "3"}), 0)
        << output_;
  Give(Projects() / "OLD1", kOtherUser, kOtherUser, 0755, 0644);
  Give(Projects() / "OLD2", kOtherUser, kOtherUser, 0755, 0644);
  Give(Projects() / "BIG1", kOwner, kOwner, 0755, 0644);
  Give(Projects() / "PRIVA", kOwner, kOwner, 0700, 0600);
  // A's project is the newest: the list, and the upgrade, come to it first.
  const auto newest = fs::file_time_type::clock::now() + std::chrono::hours(48);
  fs::last_write_time(Projects() / "BIG1", newest);
  const std::map<std::string, std::string> theirs = Snapshot(Projects() / "BIG1");
  const std::map<std::string, std::string> private_one = Snapshot(Projects() / "PRIVA");
  const std::string unreadable = "PRIVA (owner " + std::to_string(kOwner) + ")";

  EXPECT_EQ(RunAsOtherUser({"convert", "list", "--host-version", "16"}), 1) << output_;
  EXPECT_NE(output_.find("kdxml: not listed, this user may not read them: " + unreadable + "\n"), std::string::npos)
      << output_;

  EXPECT_EQ(RunAsOtherUser({"convert", "upgrade", "--all", "--host-version", "16", "--rule", "国标"}), 1) << output_;
  std::string last_line = output_.substr(0, output_.find_last_not_of('\n') + 1);
  last_line = last_line.substr(last_line.rfind('\n') + 1);
  EXPECT_NE(last_line.find("upgraded 2 projects"), std::string::npos) << output_;
  EXPECT_NE(last_line.find("OLD1"), std::string::npos) << output_;
  EXPECT_NE(last_line.find("OLD2"), std::string::npos) << output_;
  EXPECT_NE(last_line.find("passed over"), std::string::npos) << output_;
  EXPECT_NE(last_line.find("BIG1 (owner " + std::to_string(kOwner) + ")"), std::string::npos) << output_;
  EXPECT_NE(last_line.find(unreadable), std::string::npos) << output_;
  for (const char* own : {"OLD1", "OLD2"}) {
    SCOPED_TRACE(own);
    const std::map<std::string, std::string> upgraded = Snapshot(Projects() / own);
    EXPECT_TRUE(std::any_of(upgraded.begin(), upgraded.end(), [](const auto& entry) {
      // Its version in its 000.gc (code page 936 text; the value in ASCII).
      return entry.first.find('/') == std::string::npos && entry.second.find("=V16") != std::string::npos;
    })) << own;
  }
  EXPECT_TRUE(Snapshot(Projects() / "BIG1") == theirs);
  EXPECT_TRUE(Snapshot(Projects() / "PRIVA") == private_one);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

}  // namespace
