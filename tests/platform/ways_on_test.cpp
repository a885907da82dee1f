// Who may mend what stops a command, as a refusal tells it: another user's entry is removed by its
// owner or the administrator unless the folder lets this user remove it, and a folder that only its
// group may write names the group this user is not in. Judged as another user, in a child process.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/scratch_folder.h"
#include "platform/change_rights.h"
#include "platform/name_opener.h"
#include "platform/writing_group.h"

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

TEST(WaysOn, WhoMayRemoveAnEntryIsWhatItsFolderAllows) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to judge as other users";
  fixtures::ScratchFolder scratch;
  fs::permissions(scratch.path(), static_cast<fs::perms>(0755));
  struct Case {
    const char* what;
    mode_t folder_mode;
    uid_t entry_owner;
    bool member;
    std::string told;
  };
  const std::string ask =
      "; only its owner " + platform::UserName(kOwner) + " or the administrator may remove it: ask them to";
  const std::string may = "; this user may remove it, as its folder allows";
  const Case cases[] = {
      {"another user's link in a folder every user may write, with the sticky bit", 01777, kOwner, false,
       ask},
      {"another user's link in the group's folder, a member", 02775, kOwner, true, may},
      {"another user's link in the group's folder, no member", 02775, kOwner, false, ask},
      {"this user's own link", 01777, kUser, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = Folder(scratch.path() / "shared", 0, kGroup, c.folder_mode);
    const fs::path link = folder / "planted";
    fs::create_symlink("/nowhere", link);
    ASSERT_EQ(::lchown(link.c_str(), c.entry_owner, kGroup), 0);
    EXPECT_EQ(AsUser(c.member, [&] { return platform::WhoMayRemove(link, c.entry_owner); }), c.told);
    fs::remove_all(folder);
  }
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
