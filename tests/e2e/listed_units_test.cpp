// A project's units are those its tree lists. B, another member of the group A's project is shared with,
// moves A's unit folder 51 aside (to .old51) and leaves an empty folder, a folder of B's own with the
// unit's files, or nothing at its name: export, check and project-summary name unit 51 and its folder
// first, refresh nothing, and never take .old51 for a unit. The users are numeric ids that need no entry
// in /etc/passwd (setpriv); the test runs as root and is skipped where it cannot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/e2e_folders.h"
#include "e2e/program_folder_users.h"
#include "fixtures/host_installation.h"
#include "fixtures/recalculated_project.h"
#include "fixtures/scratch_folder.h"
#include "platform/db/connection.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kUserA = 60001, kUserB = 60002, kGroup = 60010;

class ListedUnitsTest : public e2e::ProgramFolderUsersTest {
 protected:
  void SetUp() override {
    if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
    ProgramFolderUsersTest::SetUp();
    ShareProgramFolderWithGroup(kGroup);
    MakeOutOpenToAll();
    ASSERT_EQ(AsA({"import-headless", File("c.gxtb"), Project().string()}), 0) << output_;
    ASSERT_EQ(AsA({"host-recalc", "GP"}), 0) << output_;
  }

  int AsA(const std::vector<std::string>& command) { return AsGroupMember(kUserA, kGroup, command); }
  static int AsB(const std::string& script, const std::vector<std::string>& arguments) {
    const pid_t b = StartShellAs(kUserB, kGroup, "umask 002; " + script, arguments);
    return b > 0 ? fixtures::WaitKdxml(b) : -1;
  }

  fs::path Project() const { return Root() / "用户文件" / "GP"; }
  fs::path Unit() const { return Project() / "51"; }
  fs::path Aside() const { return Project() / ".old51"; }
};

TEST_F(ListedUnitsTest, AUnitFolderEmptiedReplacedOrMovedIsNamedBeforeAnyChange) {
  struct Case {
    const char* name;
    std::string b_does;  // run as B with the unit folder and the name it is moved to
    std::function<void()> then;
    std::string told;  // what names the unit's folder
  };
  const std::string unit = Unit().string();
  const std::vector<Case> cases = {
      {"emptied", "mv -T \"$1\" \"$2\" && mkdir \"$1\"", [] {}, "单位工程档案文件不存在：" + unit + "/000.GC"},
      // A folder of B's own, in B's own group, holding the unit's files.
      {"replaced", "mv -T \"$1\" \"$2\" && mkdir \"$1\" && cp \"$2\"/* \"$1\"/",
       [&] { ASSERT_EQ(::chown(unit.c_str(), kUserB, kUserB), 0); },
       unit + " is a folder of user " + std::to_string(kUserB)},
      {"moved away", "mv -T \"$1\" \"$2\"", [] {}, "has no folder " + unit},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"export", "GP", (Out() / "gp.xml").string(), "--kind", "control-price", "--continue"},
      {"check", "GP"},
      {"project-summary", "GP"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    ASSERT_EQ(AsB(each.b_does, {unit, Aside().string()}), 0);
    each.then();
    const auto before = e2e::Snapshot(Project());
    for (const std::vector<std::string>& command : commands) {
      SCOPED_TRACE(command[0]);
      EXPECT_EQ(AsA(command), 1) << output_;
      EXPECT_NE(output_.find("单位工程 51 ("), std::string::npos) << output_;
      EXPECT_NE(output_.find(each.told), std::string::npos) << output_;
      EXPECT_EQ(output_.find(".old51"), std::string::npos) << output_;
      EXPECT_EQ(e2e::ChangedEntries(before, e2e::Snapshot(Project())), std::vector<std::string>{}) << output_;
      EXPECT_FALSE(fs::exists(Out() / "gp.xml"));
    }
    fs::remove_all(Unit());
    fs::rename(Aside(), Unit());
  }

  // With the unit back and a copy of it beside it, the copy is no unit: the summary lists the tree's.
  ASSERT_EQ(CopyKeepingOwners(Unit(), Aside()), 0);
  EXPECT_EQ(AsA({"project-summary", "GP"}), 0) << output_;
  EXPECT_EQ(output_.find(".old51"), std::string::npos) << output_;
  EXPECT_EQ(AsA({"check", "GP"}), 0) << output_;
}

// A tree row whose 工程号 is no plain folder name would name a folder outside the project, or none:
// every reader of the tree's units names that unit, with one text, before it reads or changes anything;
// none passes over it and reports the other units. A copy of the unit stands where `../x` leads, so that
// a reader that followed the name would find a unit there.
TEST(UnlistableUnitName, EveryReaderOfTheUnitsNamesTheUnitBeforeAnything) {
  const fixtures::RecalculatedProject project;
  const fixtures::ScratchFolder outside;
  const fs::path root = project.root(), out = outside.path();
  fs::copy(project.unit_dir("51"), root / "用户文件" / "x", fs::copy_options::recursive);
  const std::vector<std::string> names = {"../x", (root / "用户文件" / "x").string(), "51/../../x"};
  const std::vector<std::vector<std::string>> commands = {
      {"export", "CP1", (out / "cp.gxtb").string(), "--kind", "control-price", "--continue"},
      {"check", "CP1"},
      {"project-summary", "CP1"},
      {"indicators", "CP1"},
      {"host-recalc", "CP1"},
      {"pack-project", "CP1", (out / "cp.V17").string()},
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    {
      platform::db::Connection tree;
      tree.open((project.project_dir() / "工程库.DB").string(), platform::db::OpenMode::kExisting);
      tree.exec("UPDATE \"工程项目\" SET \"工程号\"='" + name + "' WHERE \"工程号\" IN ('51','../x','" +
                (root / "用户文件" / "x").string() + "','51/../../x')");
    }
    const e2e::Listing before = e2e::ListingOf(root / "用户文件");
    for (const std::vector<std::string>& command : commands) {
      SCOPED_TRACE(command[0]);
      std::vector<std::string> arguments = {"--root", root.string()};
      arguments.insert(arguments.end(), command.begin(), command.end());
      std::string said;
      EXPECT_EQ(fixtures::RunKdxml(arguments, said), 1) << said;
      EXPECT_NE(said.find("单位工程 " + name + " ("), std::string::npos) << said;
      EXPECT_NE(said.find("unit folder name " + name + " is not a plain name"), std::string::npos) << said;
      EXPECT_EQ(e2e::ChangedEntries(before, e2e::ListingOf(root / "用户文件")), std::vector<std::string>{});
      EXPECT_TRUE(fs::is_empty(out));
    }
  }
}

// B, under umask 022, puts a folder of its own group (755, holding a copy of the unit's files) at A's
// unit 51, which A may not empty. Every command that opens the project tells it by one text, naming B as
// the one who may remove it, never "this user may remove it" nor asking A for rights on B's folder; none
// changes the project, and nothing is written, packed or upgraded.
TEST_F(ListedUnitsTest, AnotherMembersFolderAtAUnitIsToldByOneTextUnderEveryCommand) {
  const std::string unit = Unit().string();
  ASSERT_EQ(AsB("umask 022; mv -T \"$1\" \"$2\" && mkdir \"$1\" && cp \"$2\"/* \"$1\"/", {unit, Aside().string()}), 0);
  ASSERT_EQ(std::system(("chown -R " + std::to_string(kUserB) + ":" + std::to_string(kUserB) + " '" + unit + "'").c_str()), 0);
  const std::string b = std::to_string(kUserB);
  const std::string told = unit + " is a folder of user " + b +
                           ", put in the place of the unit's own: it is never taken for the unit's; only its owner " +
                           b + " or the administrator may remove it: ask them to";
  const std::vector<std::vector<std::string>> commands = {
      {"export", "GP", (Out() / "gp.xml").string(), "--kind", "control-price", "--continue"},
      {"check", "GP"},
      {"project-summary", "GP"},
      {"indicators", "GP"},
      {"host-recalc", "GP"},
      {"pack-project", "GP", (Out() / "GP.V17").string()},
      {"import-headless", File("c.gxtb"), Project().string(), "--overwrite"},
      {"convert", "upgrade", "GP", "--host-version", "16", "--rule", "国标"},
  };
  const auto before = e2e::Snapshot(Project());
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    EXPECT_EQ(AsA(command), 1) << output_;
    EXPECT_NE(output_.find("单位工程 51 ("), std::string::npos) << output_;
    EXPECT_NE(output_.find(told), std::string::npos) << output_;
    for (const char* unsaid : {"this user may remove it", "may give this user the right"})
      EXPECT_EQ(output_.find(unsaid), std::string::npos) << output_;
    EXPECT_EQ(e2e::ChangedEntries(before, e2e::Snapshot(Project())), std::vector<std::string>{}) << output_;
    EXPECT_TRUE(fs::is_empty(Out()));
  }
}

}  // namespace
