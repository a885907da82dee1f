// Two Unix users of one group on a program folder shared as the README tells (用户文件, TMP and 集成工具
// of the group, 2775, each user under umask 002): what one user's command makes is the group's, so the
// other recalculates, exports and upgrades it, and the first goes on writing it after. The users are
// numeric ids that need no entry in /etc/passwd (setpriv); the test runs as root and is skipped where it
// cannot.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_folder_users.h"

namespace {

namespace fs = std::filesystem;

class GroupSharedProjectTest : public e2e::ProgramFolderUsersTest {
 protected:
  static constexpr unsigned kUserA = 60001, kUserB = 60002, kUserC = 60003, kGroup = 60010;

  void SetUp() override {
    if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
    ProgramFolderUsersTest::SetUp();
    ShareProgramFolderWithGroup(kGroup);
    MakeOutOpenToAll();
  }

  // `kdxml --root H COMMAND...` as the user, in the group, under umask 002.
  int As(unsigned user, const std::vector<std::string>& command) { return AsGroupMember(user, kGroup, command); }

  // The same with the user in a group of its own beside the shared one, as accounts usually are: what a
  // tool makes for it takes its own group unless the folder gives the shared one.
  int AsInOwnGroup(unsigned user, const std::vector<std::string>& command) {
    fixtures::KdxmlIo io;
    io.user = user;
    io.also_in = kGroup;
    io.umask = 002;
    return OnRoot(command, io);
  }

  fs::path Projects() const { return Root() / "用户文件"; }

  // Every file and folder of the project (the folder itself included; or the file itself) that is not the
  // group's, or that the group may not write, or a folder without the set-group-ID bit, with its owner's
  // ids and mode.
  static std::vector<std::string> NotTheGroups(const fs::path& project) {
    std::vector<std::string> found;
    const auto look = [&found](const fs::path& path) {
      struct stat status {};
      if (::lstat(path.c_str(), &status) != 0) return found.push_back(path.string() + " (gone)");
      const bool folder = S_ISDIR(status.st_mode);
      if (status.st_gid != kGroup || !(status.st_mode & S_IWGRP) || (folder && !(status.st_mode & S_ISGID)))
        found.push_back(path.string() + " " + std::to_string(status.st_uid) + ":" + std::to_string(status.st_gid) +
                        " " + std::to_string(status.st_mode & 07777));
    };
    look(project);
    if (!fs::is_directory(project)) return found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(project)) look(entry.path());
    return found;
  }

  // Every file and folder of the project (the folder itself as "."), with its mode and group: "51/工程库.DB
  // 0664 60010". The recalculation's private folders are left out: scratch, never part of the project.
  static std::vector<std::string> ModesAndGroups(const fs::path& project) {
    std::vector<std::string> listed;
    const auto list = [&listed](const fs::path& path, const std::string& shown) {
      struct stat status {};
      if (::lstat(path.c_str(), &status) != 0) return listed.push_back(shown + " (gone)");
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
      listed.push_back(shown + " " + mode + " " + std::to_string(status.st_gid));
    };
    list(project, ".");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(project))
      list(entry.path(), entry.path().lexically_relative(project).string());
    std::sort(listed.begin(), listed.end());
    return listed;
  }

  // `kdxml --root H COMMAND...` as the user, in the group, under `umask`.
  int UnderUmask(unsigned user, unsigned umask, const std::vector<std::string>& command) {
    fixtures::KdxmlIo io;
    io.umask = umask;
    return AsGroupMember(user, kGroup, command, io);
  }

  // What user A does with its project PROJECT after the other member's write: each command exits 0.
  void AWorksOn(const std::string& project, const std::string& shown) {
    EXPECT_EQ(As(kUserA, {"check", project}), 0) << shown << ": " << output_;
    EXPECT_EQ(As(kUserA, {"project-summary", project}), 0) << shown << ": " << output_;
    EXPECT_EQ(As(kUserA, {"export", project, (Out() / (project + ".gxtb")).string(), "--kind", "control-price",
                          "--continue", "--overwrite"}),
              0)
        << shown << ": " << output_;
    EXPECT_EQ(As(kUserA, {"pack-project", project, (Out() / (project + ".V17")).string(), "--overwrite"}), 0)
        << shown << ": " << output_;
    EXPECT_EQ(As(kUserA, {"host-recalc", project}), 0) << shown << ": " << output_;
  }
};

TEST_F(GroupSharedProjectTest, WhatOneUserMakesTheOtherWorksOn) {
  const fs::path project = Projects() / "G";
  ASSERT_EQ(As(kUserA, {"import-headless", File("c.gxtb"), project.string()}), 0) << output_;
  EXPECT_EQ(NotTheGroups(project), std::vector<std::string>{});

  EXPECT_EQ(As(kUserB, {"host-recalc", "G"}), 0) << output_;
  EXPECT_EQ(As(kUserB, {"export", "G", (Out() / "g.xml").string(), "--kind", "control-price", "--continue"}), 0)
      << output_;
  EXPECT_EQ(As(kUserB, {"pack-project", "G", (Out() / "g.V17").string()}), 0) << output_;
  EXPECT_EQ(As(kUserB, {"import-headless", File("c.gxtb"), project.string(), "--overwrite"}), 0) << output_;
  EXPECT_EQ(NotTheGroups(project), std::vector<std::string>{});
  EXPECT_EQ(As(kUserA, {"host-recalc", "G"}), 0) << output_;
  EXPECT_EQ(NotTheGroups(project), std::vector<std::string>{});

  // An old project of A's, upgraded by B, and written by A after.
  const fs::path old = Projects() / "OLD";
  ASSERT_EQ(As(kUserA, {"make-project", old.string(), "--units", "2", "--items", "3"}), 0) << output_;
  EXPECT_EQ(NotTheGroups(old), std::vector<std::string>{});
  EXPECT_EQ(As(kUserB, {"convert", "upgrade", "OLD", "--host-version", "16", "--rule", "国标"}), 0) << output_;
  EXPECT_EQ(NotTheGroups(old), std::vector<std::string>{});
  EXPECT_EQ(As(kUserA, {"project-archive", "OLD", "--set", "施工单位=某建筑公司"}), 0) << output_;

  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(Projects()))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"G", "OLD"}));
}

// A project packed and brought back with convert import is the group's whole: the unit folders and
// files the archiver makes (with its user's own group, the folders without the set-group-ID bit) take
// the projects folder's group and bit, so the other user's recalculation leaves files the first may
// still write.
TEST_F(GroupSharedProjectTest, AnArchiveBroughtBackIsTheGroups) {
  ASSERT_EQ(AsInOwnGroup(kUserA, {"import-headless", File("c.gxtb"), (Projects() / "C3源").string()}), 0) << output_;
  const std::string archive = (Out() / "C3.V17").string();
  ASSERT_EQ(AsInOwnGroup(kUserA, {"pack-project", "C3源", archive}), 0) << output_;
  const fs::path project = Projects() / "C3";
  ASSERT_EQ(AsInOwnGroup(kUserA, {"convert", "import", archive, "--host-version", "16", "--rule", "国标"}), 0)
      << output_;
  EXPECT_EQ(NotTheGroups(project), std::vector<std::string>{});

  EXPECT_EQ(AsInOwnGroup(kUserB, {"host-recalc", "C3"}), 0) << output_;
  EXPECT_EQ(AsInOwnGroup(kUserA, {"export", "C3", (Out() / "c3.gxtb").string(), "--kind", "control-price", "--continue"}),
            0)
      << output_;
  EXPECT_EQ(NotTheGroups(project), std::vector<std::string>{});
}

// A member who forgets the group's umask (Debian's 022, or 077) and recalculates or upgrades a
// teammate's project leaves every file and folder of it with the mode and group it had: the teammate
// goes on checking, exporting, packing and recalculating it.
TEST_F(GroupSharedProjectTest, AMembersUmaskLeavesTheProjectsModesAndGroup) {
  for (const unsigned umask : {022u, 077u}) {
    const std::string octal = "0" + std::to_string(umask / 8) + std::to_string(umask % 8);
    const std::string shown = "umask " + octal;
    const std::string number = "GP" + octal;
    const fs::path project = Projects() / number;
    ASSERT_EQ(As(kUserA, {"import-headless", File("c.gxtb"), project.string()}), 0) << output_;
    const std::vector<std::string> before = ModesAndGroups(project);
    EXPECT_EQ(UnderUmask(kUserB, umask, {"host-recalc", number}), 0) << output_;
    EXPECT_NE(output_.find("recalculated"), std::string::npos) << output_;
    EXPECT_EQ(ModesAndGroups(project), before) << shown;
    AWorksOn(number, shown);
    EXPECT_EQ(ModesAndGroups(project), before) << shown;

    // An old project of A's, upgraded by B.
    const std::string old = "OLD" + octal;
    ASSERT_EQ(As(kUserA, {"make-project", (Projects() / old).string(), "--units", "2", "--items", "3"}), 0)
        << output_;
    const std::vector<std::string> old_before = ModesAndGroups(Projects() / old);
    EXPECT_EQ(UnderUmask(kUserB, umask, {"convert", "upgrade", old, "--host-version", "16", "--rule", "国标"}), 0)
        << output_;
    EXPECT_EQ(ModesAndGroups(Projects() / old), old_before) << shown;
    EXPECT_EQ(As(kUserA, {"project-summary", old}), 0) << shown << ": " << output_;
    EXPECT_EQ(As(kUserA, {"host-recalc", old}), 0) << shown << ": " << output_;
    EXPECT_EQ(As(kUserA, {"project-archive", old, "--set", "施工单位=某建筑公司"}), 0) << shown << ": " << output_;
  }
}

// A re-import over a member's project, by another member or by its own, under a umask that gives the
// group nothing: every file and folder of the project keeps the mode and group it had, the databases the
// import makes anew (the summary, each unit's 工程库.DB, 汇总库.DB and GxZb.Gf) included, and C, in no
// group, reads the project as before.
TEST_F(GroupSharedProjectTest, AReimportUnderAnyUmaskKeepsTheProjectsModesAndGroup) {
  const fs::path project = Projects() / "MY";
  ASSERT_EQ(As(kUserA, {"import-headless", File("c.gxtb"), project.string()}), 0) << output_;
  ASSERT_EQ(As(kUserA, {"host-recalc", "MY"}), 0) << output_;
  const std::vector<std::string> before = ModesAndGroups(project);
  fixtures::KdxmlIo as_c;
  as_c.user = kUserC;
  for (const unsigned member : {kUserB, kUserA}) {
    const std::string shown = "member " + std::to_string(member) + ", umask 077";
    EXPECT_EQ(UnderUmask(member, 077, {"import-headless", File("c.gxtb"), project.string(), "--overwrite"}), 0)
        << shown << ": " << output_;
    EXPECT_EQ(ModesAndGroups(project), before) << shown;
    EXPECT_EQ(OnRoot({"project-summary", "MY"}, as_c), 0) << shown << ": " << output_;
  }
}

// An old project (and an archive of one) that a member makes in the group's folder under a umask that
// gives the group nothing is the group's whole: the other member upgrades it.
TEST_F(GroupSharedProjectTest, AnOldProjectMadeUnderAnyUmaskIsTheGroups) {
  for (const unsigned umask : {022u, 077u}) {
    const std::string octal = "0" + std::to_string(umask / 8) + std::to_string(umask % 8);
    const std::string old = "OLDA" + octal;
    ASSERT_EQ(UnderUmask(kUserA, umask, {"make-project", (Projects() / old).string(), "--units", "2", "--items", "3"}),
              0)
        << output_;
    EXPECT_EQ(NotTheGroups(Projects() / old), std::vector<std::string>{}) << octal;
    EXPECT_EQ(As(kUserB, {"convert", "upgrade", old, "--host-version", "16", "--rule", "国标"}), 0)
        << octal << ": " << output_;
    EXPECT_EQ(NotTheGroups(Projects() / old), std::vector<std::string>{}) << octal;

    const fs::path archive = Projects() / (old + ".V16");
    ASSERT_EQ(UnderUmask(kUserA, umask, {"make-project", archive.string(), "--units", "1", "--items", "2"}), 0)
        << output_;
    EXPECT_EQ(NotTheGroups(archive), std::vector<std::string>{}) << octal;
  }
}

// A database of the project that this user may not read (another member's, mode 600) is named, with its
// owner, its mode and who may let this user read it, by every command that meets it; it is never taken
// for a project the host has not recalculated.
TEST_F(GroupSharedProjectTest, ADatabaseThisUserMayNotReadIsNamed) {
  const fs::path project = Projects() / "GP";
  ASSERT_EQ(As(kUserA, {"import-headless", File("c.gxtb"), project.string()}), 0) << output_;
  ASSERT_EQ(As(kUserA, {"host-recalc", "GP"}), 0) << output_;
  for (const fs::path& database : {project / "汇总库.DB", UnitFoldersOf(project).front() / "工程库.DB"}) {
    ASSERT_EQ(::chown(database.c_str(), kUserB, kGroup), 0);
    ASSERT_EQ(::chmod(database.c_str(), 0600), 0);
    const std::vector<std::vector<std::string>> commands = {
        {"check", "GP"},
        {"export", "GP", (Out() / "gp.gxtb").string(), "--kind", "control-price", "--continue"},
        {"project-summary", "GP"},
        {"pack-project", "GP", (Out() / "gp.V17").string()},
        {"host-recalc", "GP"}};
    for (const std::vector<std::string>& command : commands) {
      EXPECT_EQ(As(kUserA, command), 1) << command[0] << ": " << output_;
      EXPECT_NE(output_.find(database.string() + " (owner " + std::to_string(kUserB) + ", mode 0600)"),
                std::string::npos)
          << command[0] << ": " << output_;
      EXPECT_NE(output_.find("its owner " + std::to_string(kUserB) + " or the administrator may give this user the right to read it"),
                std::string::npos)
          << command[0] << ": " << output_;
      EXPECT_EQ(output_.find("has not been recalculated"), std::string::npos) << command[0] << ": " << output_;
    }
    ASSERT_EQ(::chmod(database.c_str(), 0664), 0);
  }
}

// B, a member who may rename in A's unit folder and write 集成工具, has A run nothing of B's: A's export
// refreshes 000.GC over B's executable copy without taking its execute bits, and B's hard link of A's
// 000.GC at the converter's name, a script written into it, is refused as a program others may change:
// A's next export keeps its file written and says it was not handed over.
TEST_F(GroupSharedProjectTest, AMembersCodeThroughAProjectFileNeverRunsAsAnother) {
  const fs::path project = Projects() / "GP";
  for (const char* number : {"GP", "GQ"}) {
    ASSERT_EQ(As(kUserA, {"import-headless", File("c.gxtb"), (Projects() / number).string()}), 0) << output_;
    ASSERT_EQ(As(kUserA, {"host-recalc", number}), 0) << output_;
  }
  const fs::path unit_file = UnitFoldersOf(project).back() / "000.GC";
  const auto as_b = [](const std::string& script, const std::vector<std::string>& arguments) {
    const pid_t pid = StartShellAs(kUserB, kGroup, script, arguments);
    int status = -1;
    EXPECT_GT(pid, 0);
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ASSERT_EQ(as_b("cp \"$1\" \"$1.b\" && chmod 0775 \"$1.b\" && mv \"$1.b\" \"$1\"", {unit_file.string()}), 0);
  const fs::path first = Out() / "gp.gxtb", second = Out() / "gq.gxtb";
  EXPECT_EQ(As(kUserA, {"export", "GP", first.string(), "--kind", "control-price", "--continue"}), 0) << output_;
  struct stat refreshed {};
  ASSERT_EQ(::stat(unit_file.c_str(), &refreshed), 0);
  EXPECT_EQ(refreshed.st_uid, kUserA);
  EXPECT_EQ(refreshed.st_mode & 07777, 0664u);

  const fs::path tools = Root() / "集成工具", converter = tools / "PXmlC.exe", ran = Out() / "ran-as";
  ASSERT_EQ(as_b("mv \"$1\" \"$1.aside\" && ln \"$2\" \"$1\" && printf '#!/bin/sh\\nid -u > %s\\n' \"$3\" > \"$1\"",
                 {converter.string(), unit_file.string(), ran.string()}),
            0);
  const std::string handoff_before = fixtures::ReadFile(tools / "ztb.ini");
  EXPECT_EQ(As(kUserA, {"export", "GQ", second.string(), "--kind", "control-price", "--continue", "--json"}), 1)
      << output_;
  EXPECT_TRUE(fs::exists(second));
  EXPECT_NE(output_.find("文件已写出（" + second.string() + "），但未交给转换程序：" + converter.string() +
                         " is a program others may change: its mode 0664 lets its group " + std::to_string(kGroup) +
                         " write it; it has 2 links"),
            std::string::npos)
      << output_;
  EXPECT_NE(output_.find("\"handoff\":false"), std::string::npos) << output_;
  EXPECT_EQ(fixtures::ReadFile(tools / "ztb.ini"), handoff_before);
  EXPECT_FALSE(fs::exists(ran));
}

}  // namespace
