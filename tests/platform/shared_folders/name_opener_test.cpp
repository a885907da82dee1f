#include "platform/shared_folders/name_opener.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/scratch_folder.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/paths.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;       // nobody: another user of the machine
constexpr uid_t kProgramOwner = 65533;    // the owner of a program folder

// A link at `at` to `to`, owned by `owner` (root plants it for another user).
void Link(const fs::path& to, const fs::path& at, uid_t owner) {
  fs::create_symlink(to, at);
  ASSERT_EQ(::lchown(at.c_str(), owner, static_cast<gid_t>(-1)), 0) << at;
}

// The program folder's owner for the scope.
class ProgramFolder {
 public:
  explicit ProgramFolder(const fs::path& folder) { platform::SetProgramFolder(folder); }
  ~ProgramFolder() { platform::SetProgramFolder({}); }
};

std::string ReadAll(int descriptor) {
  std::string bytes;
  char buffer[256];
  for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(got));
  ::close(descriptor);
  return bytes;
}

// Runs `check` as `user` in a child process: its exit status (0 when the check held).
int AsUser(uid_t user, const std::function<bool()>& check) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(3);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

// The links the opener follows and the ones it refuses, on the way and at the last name; what it
// opens as a file and what it refuses. Each case names what it plants; `path` is opened for reading.
TEST(NameOpener, FollowsOnlyLinksOfThisUserRootOrTheProgramFolderOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant links of other users (lchown)";
  struct Case {
    const char* what;
    uid_t link_owner;
    bool on_the_way;          // the link stands for a folder on the way, not for the file itself
    bool program_folder_set;  // the program folder (owned by kProgramOwner) is declared
    bool followed;
  };
  const Case cases[] = {
      {"own link at the file", 0, false, false, true},
      {"another user's link at the file", kOtherUser, false, false, false},
      {"another user's link on the way", kOtherUser, true, false, false},
      {"program folder owner's link at the file", kProgramOwner, false, true, true},
      {"program folder owner's link on the way", kProgramOwner, true, true, true},
      {"that user's link, no program folder declared", kProgramOwner, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::ScratchFolder scratch;
    const fs::path program = scratch.path() / "host";
    fs::create_directories(program / "private");
    ASSERT_EQ(::chown(program.c_str(), kProgramOwner, kProgramOwner), 0);
    fixtures::WriteFile(program / "private" / "secret.ini", "secret");
    const fs::path project = program / "GP";
    fs::create_directory(project);
    fs::path opened;
    if (c.on_the_way) {
      Link(program / "private", project / "51", c.link_owner);
      opened = project / "51" / "secret.ini";
    } else {
      Link(program / "private" / "secret.ini", project / "000.GC", c.link_owner);
      opened = project / "000.GC";
    }
    std::optional<ProgramFolder> declared;
    if (c.program_folder_set) declared.emplace(program);
    platform::OpenedName result = platform::OpenName(opened, O_RDONLY);
    if (c.followed) {
      ASSERT_TRUE(result) << result.refusal << " errno " << result.error;
      EXPECT_EQ(ReadAll(result.descriptor.release()), "secret");
      EXPECT_FALSE(platform::FirstRefusedLink(opened));
    } else {
      EXPECT_FALSE(result);
      const fs::path link = c.on_the_way ? project / "51" : project / "000.GC";
      const std::string expected = link.string() + " is a link of user " + platform::UserName(c.link_owner) +
                                   " (to " + (c.on_the_way ? program / "private" : program / "private" / "secret.ini").string() + ")";
      EXPECT_TRUE(result.refusal.starts_with(expected)) << result.refusal;
      EXPECT_THROW(platform::OpenFile(opened, O_RDONLY), platform::OpenRefused);
      ASSERT_TRUE(platform::FirstRefusedLink(opened));
      EXPECT_EQ(platform::FirstRefusedLink(opened)->link, link);
    }
  }
}

// Another user (not root) follows its own links and root's, and refuses a third user's.
TEST(NameOpener, AnotherUserFollowsItsOwnAndRootsLinks) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a check as another user";
  fixtures::ScratchFolder scratch;
  const fs::path folder = scratch.path() / "shared";
  fs::create_directories(folder);
  fs::permissions(scratch.path(), fs::perms::all);
  fs::permissions(folder, fs::perms::all);
  fixtures::WriteFile(folder / "file", "bytes");
  fs::permissions(folder / "file", fs::perms::all);
  Link(folder / "file", folder / "root-link", 0);
  Link(folder / "file", folder / "own-link", kOtherUser);
  Link(folder / "file", folder / "third-link", kProgramOwner);
  const auto opens = [&](const char* name) {
    return [&folder, name] { return static_cast<bool>(platform::OpenName(folder / name, O_RDONLY)); };
  };
  EXPECT_EQ(AsUser(kOtherUser, opens("root-link")), 0);
  EXPECT_EQ(AsUser(kOtherUser, opens("own-link")), 0);
  EXPECT_EQ(AsUser(kOtherUser, opens("third-link")), 1);
}

// Nothing but a regular file is opened as a file, and nothing waits: a FIFO (with no writer, or no
// reader), a socket and a folder are refused naming what they are.
TEST(NameOpener, OpensNothingButAFileAsOne) {
  fixtures::ScratchFolder scratch;
  const fs::path fifo = scratch.path() / "汇总库.DB";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const fs::path folder = scratch.path() / "工程库.DB";
  fs::create_directory(folder);
  const fs::path socket_path = scratch.path() / "s";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << socket_path;
  struct Case {
    fs::path path;
    int flags;
    const char* kind;
  };
  const Case cases[] = {
      {fifo, O_RDONLY, "a FIFO"},           {fifo, O_WRONLY, "a FIFO"},
      {fifo, O_RDWR | O_CREAT, "a FIFO"},   {folder, O_RDONLY, "a folder"},
      {folder, O_WRONLY | O_CREAT, "a folder"}, {socket_path, O_RDONLY, "a socket"},
      {"/dev/null", O_RDONLY, "a device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string() + " flags " + std::to_string(c.flags));
    const platform::OpenedName result = platform::OpenName(c.path, c.flags);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.refusal, c.path.string() + " is " + c.kind + ", not a file: it is never opened as one");
    EXPECT_THROW(platform::OpenFile(c.path, c.flags), platform::OpenRefused);
  }
  ::close(listener);
  // A folder is opened as a folder.
  EXPECT_TRUE(platform::OpenFolder(folder));
  // A missing file is an ordinary failure, not a refusal.
  EXPECT_EQ(platform::OpenFile(scratch.path() / "missing", O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
}

// A file is made through the same walk: through this user's link to a folder, in the folder it names;
// never through another user's, where nothing is made; an exclusive creation never opens a link.
TEST(NameOpener, MakesFilesThroughTheSameWalk) {
  fixtures::ScratchFolder scratch;
  fs::create_directory(scratch.path() / "real");
  fs::create_symlink(scratch.path() / "real", scratch.path() / "mine");
  const int made = platform::OpenFile(scratch.path() / "mine" / "new.ini", O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(made, 0);
  ::close(made);
  EXPECT_TRUE(fs::is_regular_file(scratch.path() / "real" / "new.ini"));
  // A second exclusive creation finds the name taken.
  EXPECT_EQ(platform::OpenFile(scratch.path() / "mine" / "new.ini", O_WRONLY | O_CREAT | O_EXCL, 0600), -1);
  EXPECT_EQ(errno, EEXIST);
  // This user's link to nothing: made where it points, as open(2) does.
  fs::create_symlink(scratch.path() / "real" / "later.ini", scratch.path() / "dangling");
  const int through = platform::OpenFile(scratch.path() / "dangling", O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(through, 0);
  ::close(through);
  EXPECT_TRUE(fs::is_regular_file(scratch.path() / "real" / "later.ini"));
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's link (lchown)";
  Link(scratch.path() / "real", scratch.path() / "theirs", kOtherUser);
  EXPECT_THROW(platform::OpenFile(scratch.path() / "theirs" / "x.ini", O_WRONLY | O_CREAT | O_EXCL, 0600),
               platform::OpenRefused);
  EXPECT_FALSE(fs::exists(scratch.path() / "real" / "x.ini"));
  Link(scratch.path() / "real" / "planted.ini", scratch.path() / "planted", kOtherUser);
  EXPECT_THROW(platform::OpenFile(scratch.path() / "planted", O_WRONLY | O_CREAT, 0600), platform::OpenRefused);
  EXPECT_FALSE(fs::exists(scratch.path() / "real" / "planted.ini"));
}

// The walk ends in the folder that holds the name, whatever links of this user lead there, and a
// chain of links that never ends stops.
TEST(NameOpener, WalksToTheFolderOfTheLastName) {
  fixtures::ScratchFolder scratch;
  fs::create_directories(scratch.path() / "a" / "b");
  fs::create_symlink("a/b", scratch.path() / "to-b");
  const platform::WalkedName walked = platform::WalkToName(scratch.path() / "to-b" / ".." / "b" / "x");
  ASSERT_TRUE(walked) << walked.error;
  EXPECT_EQ(walked.name, "x");
  struct stat folder {}, expected {};
  ASSERT_EQ(::fstat(walked.folder.get(), &folder), 0);
  ASSERT_EQ(::stat((scratch.path() / "a" / "b").c_str(), &expected), 0);
  EXPECT_EQ(folder.st_ino, expected.st_ino);
  fs::create_symlink("loop2", scratch.path() / "loop1");
  fs::create_symlink("loop1", scratch.path() / "loop2");
  const platform::WalkedName looped = platform::WalkToName(scratch.path() / "loop1");
  EXPECT_FALSE(looped);
  EXPECT_EQ(looped.error, ELOOP);
}

}  // namespace

namespace {

// A database is opened through the opener too: a database behind another user's link, or with one on
// its way, is refused naming the link; a FIFO or a folder at its name is refused at once, never waited
// on; this user's link to a database is followed.
TEST(NameOpener, DatabasesAreOpenedThroughIt) {
  fixtures::ScratchFolder scratch;
  const fs::path own = scratch.path() / "home";
  fs::create_directories(own);
  {
    platform::db::Connection made;
    made.open(platform::PathText(own / "private.DB"), platform::db::OpenMode::kCreate);
    made.exec("CREATE TABLE t(x); INSERT INTO t VALUES (1);");
  }
  const fs::path project = scratch.path() / "GP";
  fs::create_directories(project / "工程库.DB");
  ASSERT_EQ(::mkfifo((project / "汇总库.DB").c_str(), 0666), 0);
  fs::create_symlink(own / "private.DB", project / "mine.DB");
  struct Case {
    fs::path file;
    platform::db::OpenMode mode;
    std::string refusal;  // the start of the message; empty when the open goes through
  };
  std::vector<Case> cases = {
      {project / "汇总库.DB", platform::db::OpenMode::kExisting, (project / "汇总库.DB").string() + " is a FIFO"},
      {project / "汇总库.DB", platform::db::OpenMode::kReadOnly, (project / "汇总库.DB").string() + " is a FIFO"},
      {project / "工程库.DB", platform::db::OpenMode::kCreate, (project / "工程库.DB").string() + " is a folder"},
      {project / "mine.DB", platform::db::OpenMode::kExisting, ""},
  };
  if (::geteuid() == 0) {
    Link(own / "private.DB", project / "theirs.DB", kOtherUser);
    Link(own, project / "51", kOtherUser);
    cases.push_back({project / "theirs.DB", platform::db::OpenMode::kExisting,
                     (project / "theirs.DB").string() + " is a link of user " + platform::UserName(kOtherUser) +
                         " (to " + (own / "private.DB").string() + ")"});
    cases.push_back({project / "51" / "private.DB", platform::db::OpenMode::kReadOnly,
                     (project / "51").string() + " is a link of user " + platform::UserName(kOtherUser)});
  } else {
    std::printf("links of another user not tried: needs root to plant them (lchown)\n");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    platform::db::Connection connection;
    if (c.refusal.empty()) {
      connection.open(platform::PathText(c.file), c.mode);
      platform::db::Statement read = connection.prepare("SELECT x FROM t");
      ASSERT_TRUE(read.step());
      EXPECT_EQ(read.column(0).as_text(), "1");
      continue;
    }
    try {
      connection.open(platform::PathText(c.file), c.mode);
      ADD_FAILURE() << "opened";
    } catch (const platform::db::DbError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(c.refusal)) << error.what();
    }
  }
  EXPECT_TRUE(fs::is_fifo(project / "汇总库.DB"));
}

}  // namespace
