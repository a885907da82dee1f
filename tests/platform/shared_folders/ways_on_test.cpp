// Who may mend what stops a command, as a refusal tells it: another user's entry is removed by its
// owner or the administrator unless the folder lets this user remove it, and one that stands for a part
// of another user's project or the program folder is changed by its owner only; a link to a file this
// user may read names that file; a folder that only its group may write names the group this user is
// not in, and a group lets a change through only where its bits do. Judged as another user, in a child
// process.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fixtures/scratch_folder.h"
#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/entry_roles.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/writing_group.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kUser = 4301;   // the user a refusal is told to
constexpr uid_t kOwner = 4302;  // another user, owner of what stands in the way
constexpr gid_t kGroup = 4300;  // the group that may write the shared folders

// What `text` gives when run as kUser (in kGroup too when `member`), in a child process.
std::string AsUser(bool member, const std::function<std::string()>& text) {
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    const gid_t groups[] = {kGroup};
    if (::setgroups(member ? 1 : 0, groups) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0) ::_exit(3);
    const std::string told = text();
    if (::write(ends[1], told.data(), told.size()) != static_cast<ssize_t>(told.size())) ::_exit(4);
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string told;
  char buffer[512];
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
    told.append(buffer, static_cast<std::size_t>(got));
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? told : "child failed";
}

// A folder under the scratch folder, with its owner, group and mode.
fs::path Folder(const fs::path& path, uid_t owner, gid_t group, mode_t mode) {
  fs::create_directories(path);
  EXPECT_EQ(::chown(path.c_str(), owner, group), 0) << path;
  EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
  return path;
}

TEST(WaysOn, WhoMayRemoveAnEntryIsWhatItsFolderAllowsUnlessItStandsForWhatAnotherNeeds) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to judge as other users";
  fixtures::ScratchFolder scratch;
  fs::permissions(scratch.path(), static_cast<fs::perms>(0755));
  struct Case {
    const char* what;
    mode_t folder_mode;
    uid_t entry_owner;
    bool member;
    std::optional<platform::EntryRole> role;
    std::string told;
  };
  const std::string owner = platform::UserName(kOwner);
  const std::string ask = "; only its owner " + owner + " or the administrator may remove it: ask them to";
  const std::string may = "; this user may remove it, as its folder allows";
  const std::string unit = "unit 11 of project UB2 (owner " + owner + ")";
  const std::string mapping = "the program folder's mapping file";
  const std::string change = ": only its owner " + owner + " or the administrator may change it: ask them to";
  const Case cases[] = {
      {"another user's link in a folder every user may write, with the sticky bit", 01777, kOwner, false,
       std::nullopt, ask},
      {"another user's link in the group's folder, a member", 02775, kOwner, true, std::nullopt, may},
      {"another user's link in the group's folder, no member", 02775, kOwner, false, std::nullopt, ask},
      {"this user's own link", 01777, kUser, false, std::nullopt, ""},
      {"a unit of another user's project, a member", 02775, kOwner, true, platform::EntryRole{unit, kOwner},
       "; it stands for " + unit + change},
      {"the program folder's mapping file, a member", 02775, kOwner, true, platform::EntryRole{mapping, std::nullopt},
       "; it stands for " + mapping + change},
      {"another user's entry in this user's own project, a member", 02775, kOwner, true,
       platform::EntryRole{"the file 汇总库.DB of project QA", kUser}, may},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = Folder(scratch.path() / "shared", 0, kGroup, c.folder_mode);
    const fs::path link = folder / "planted";
    fs::create_symlink("/nowhere", link);
    ASSERT_EQ(::lchown(link.c_str(), c.entry_owner, kGroup), 0);
    platform::SetEntryRoleFinder([&](const fs::path& entry) { return entry == link ? c.role : std::nullopt; });
    EXPECT_EQ(AsUser(c.member, [&] { return platform::WhoMayRemove(link, c.entry_owner); }), c.told);
    platform::SetEntryRoleFinder({});
    fs::remove_all(folder);
  }
}

// Another user's folder goes only with everything it holds: the folder that holds it lets this user
// remove it only where every folder inside that holds anything may be emptied by this user (written and
// entered, or its own) and no sticky bit keeps an entry to its owner.
TEST(WaysOn, AnotherUsersFolderMayBeRemovedOnlyWhereEverythingInItMayBe) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to judge as other users";
  fixtures::ScratchFolder scratch;
  fs::permissions(scratch.path(), static_cast<fs::perms>(0755));
  const std::string ask =
      "; only its owner " + platform::UserName(kOwner) + " or the administrator may remove it: ask them to";
  const std::string may = "; this user may remove it, as its folder allows";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> fill;  // given the folder, which is kOwner's
    mode_t mode;
    std::string told;
  };
  const auto file = [](const fs::path& path) {
    fixtures::WriteFile(path, "x");
    EXPECT_EQ(::chown(path.c_str(), kOwner, kOwner), 0);
  };
  const Case cases[] = {
      {"empty, 755", [](const fs::path&) {}, 0755, may},
      {"holding a file, 755", [&](const fs::path& f) { file(f / "000.GC"); }, 0755, ask},
      {"holding a file, 2775 of the group", [&](const fs::path& f) { file(f / "000.GC"); }, 02775, may},
      {"777, a folder of 755 inside holding a file",
       [&](const fs::path& f) { file(Folder(f / "in", kOwner, kOwner, 0755) / "x"); }, 0777, ask},
      {"777, an empty folder of 755 inside", [](const fs::path& f) { Folder(f / "in", kOwner, kOwner, 0755); }, 0777,
       may},
      {"777, a folder of 700 inside, which this user may not look into",
       [](const fs::path& f) { Folder(f / "in", kOwner, kOwner, 0700); }, 0777, ask},
      {"1777, holding the owner's file", [&](const fs::path& f) { file(f / "000.GC"); }, 01777, ask},
      {"777, a folder of 1777 inside holding the owner's file",
       [&](const fs::path& f) { file(Folder(f / "in", kOwner, kOwner, 01777) / "x"); }, 0777, ask},
      {"777, holding a folder of this user's own of 500 with a file",
       [&](const fs::path& f) {
         const fs::path own = Folder(f / "in", kUser, kUser, 0700);
         fixtures::WriteFile(own / "x", "x");
         EXPECT_EQ(::chmod(own.c_str(), 0500), 0);
       },
       0777, may},
  };
  const fs::path shared = Folder(scratch.path() / "GP", 0, kGroup, 02775);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = Folder(shared / "51", kOwner, kGroup, 0755);
    c.fill(folder);
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    EXPECT_EQ(AsUser(true, [&] { return platform::WhoMayRemove(folder, kOwner); }), c.told);
    fs::remove_all(folder);
  }
}

// Another user's link to a file this user may read names that file, so that the user may give it
// instead; a link to what this user may not read leaves the way on to who may remove it.
TEST(WaysOn, ALinkToAFileThisUserMayReadNamesTheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to judge as other users";
  fixtures::ScratchFolder scratch;
  fs::permissions(scratch.path(), static_cast<fs::perms>(0755));
  const fs::path folder = Folder(scratch.path() / "S", 0, kGroup, 02775);
  fixtures::WriteFile(folder / "t.gxzb", "<x/>");
  fs::permissions(folder / "t.gxzb", static_cast<fs::perms>(0644));
  fixtures::WriteFile(folder / "private.gxzb", "<x/>");
  fs::permissions(folder / "private.gxzb", static_cast<fs::perms>(0600));
  for (const char* name : {"latest.gxzb", "hidden.gxzb"}) {
    fs::create_symlink(name == std::string("latest.gxzb") ? "t.gxzb" : "private.gxzb", folder / name);
    ASSERT_EQ(::lchown((folder / name).c_str(), kOwner, kGroup), 0);
  }
  const std::string refused = " is a link of user " + platform::UserName(kOwner);
  EXPECT_EQ(AsUser(true, [&] { return platform::RefusedLink{folder / "latest.gxzb", kOwner, "t.gxzb"}.Refusal(); }),
            (folder / "latest.gxzb").string() + refused + " (to t.gxzb): a link another user made is never followed; it "
            "leads to the file " + (folder / "t.gxzb").string() + ", which this user may read: give that file's own "
            "path instead");
  EXPECT_EQ(AsUser(true, [&] { return platform::RefusedLink{folder / "hidden.gxzb", kOwner, "private.gxzb"}.Refusal(); }),
            (folder / "hidden.gxzb").string() + refused +
                " (to private.gxzb): a link another user made is never followed; this user may remove it, as its "
                "folder allows");
}

// A group is the way in only where joining it would let every change through: never past the sticky bit
// of another user's entry.
TEST(WaysOn, AGroupLetsAChangeThroughOnlyWhereItsBitsDo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to judge as other users";
  fixtures::ScratchFolder scratch;
  fs::permissions(scratch.path(), static_cast<fs::perms>(0755));
  const fs::path projects = Folder(scratch.path() / "用户文件", 0, 0, 01777);
  const fs::path project = Folder(projects / "UA", kOwner, kGroup, 0775);
  using platform::Change;
  const platform::PlannedChange written[] = {{Change::kMakeEntries, project}};
  const platform::PlannedChange replaced[] = {
      {Change::kMakeEntries, projects}, {Change::kReplaceEntry, project}, {Change::kRemoveTree, project}};
  const auto verdict = [](std::span<const platform::PlannedChange> changes, std::optional<gid_t> group) {
    const std::optional<platform::ForbiddenChange> forbidden = platform::FirstForbiddenChange(changes, group);
    if (!forbidden) return std::string("allowed");
    return forbidden->reason.empty() ? forbidden->action + " " + forbidden->path.string() : forbidden->reason;
  };
  EXPECT_EQ(AsUser(false, [&] { return verdict(written, std::nullopt); }), "write " + project.string());
  EXPECT_EQ(AsUser(false, [&] { return verdict(written, kGroup); }), "allowed");
  EXPECT_EQ(AsUser(false, [&] { return verdict(replaced, kGroup); }), "replace " + project.string());
}

TEST(WaysOn, AFolderOnlyItsGroupMayWriteNamesTheGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to judge as other users";
  fixtures::ScratchFolder scratch;
  fs::permissions(scratch.path(), static_cast<fs::perms>(0755));
  const fs::path shared = Folder(scratch.path() / "用户文件", 0, kGroup, 02775);
  const fs::path everyones = Folder(scratch.path() / "TMP", 0, kGroup, 01777);
  const fs::path owners = Folder(scratch.path() / "集成工具", 0, kGroup, 0755);
  const std::string not_in = "this user is not in group " + platform::GroupName(kGroup) +
                             ", whose members may write " + shared.string() +
                             ": the administrator may add this user to it";
  struct Case {
    const char* what;
    fs::path folder;
    bool member;
    std::string told;
  };
  const Case cases[] = {
      {"the group's folder, no member", shared, false, not_in},
      {"a folder to be made in it", shared / "NEW" / "51", false, not_in},
      {"the group's folder, a member", shared, true, ""},
      {"a folder every user may write", everyones, false, ""},
      {"a folder only its owner may write", owners, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AsUser(c.member, [&] { return platform::NotInWritingGroup(c.folder); }), c.told);
  }
}

}  // namespace
