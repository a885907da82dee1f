#include "platform/shared_folders/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/scratch_folder.h"
#include "platform/ini.h"
#include "platform/shared_folders/file_replace.h"
#include "platform/shared_folders/lock_notes.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/new_files.h"
#include "platform/shared_folders/system_reason.h"

namespace {

namespace fs = std::filesystem;

// Each test locks folders of its own, with no wait unless it sets one.
class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("KDXML_LOCK_WAIT", "0", 1);
    fs::create_directories(Project());
  }
  void TearDown() override { ::unsetenv("KDXML_LOCK_WAIT"); }
  fs::path Project() const { return scratch_.path() / "用户文件" / "P"; }

  // Runs `body` in a child process; its exit status (-1 when it did not exit).
  template <typename Body>
  static int InChild(Body body) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
  // 0 when a child process takes the lock of `path` in `mode`, 1 when it is refused as busy.
  static int ChildLocks(const fs::path& path, platform::LockMode mode) {
    return InChild([&] {
      try {
        platform::FileLock lock(path, mode);
        return lock.locked() ? 0 : 2;
      } catch (const platform::LockBusyError&) {
        return 1;
      }
    });
  }
  // A child process that holds the exclusive lock of `path` until a byte comes through `release`; it
  // has the lock once this returns. Its process id.
  static pid_t ChildHoldingLock(const fs::path& path, const int (&release)[2]) {
    int held[2];
    if (::pipe(held) != 0) return -1;
    char byte = 'x';
    const pid_t holder = ::fork();
    if (holder == 0) {
      platform::FileLock lock(path, platform::LockMode::kExclusive);
      if (::write(held[1], &byte, 1) != 1 || ::read(release[0], &byte, 1) != 1) ::_exit(3);
      ::_exit(0);
    }
    const bool locked = holder > 0 && ::read(held[0], &byte, 1) == 1;
    ::close(held[0]);
    ::close(held[1]);
    return locked ? holder : -1;
  }
  std::vector<std::string> EntriesOfScratch() const {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(scratch_.path())) entries.push_back(entry.path().string());
    std::sort(entries.begin(), entries.end());
    return entries;
  }

  fixtures::ScratchFolder scratch_;
};

// The lock is the folder's own: every spelling of it meets it, another folder does not, and nothing is
// written anywhere to take it (no lock file, no setting that moves it).
TEST_F(FileLockTest, TheLockIsTheFolderItselfWhateverItsSpellingOrTheSettings) {
  const fs::path link = scratch_.path() / "link";
  fs::create_directory_symlink(Project(), link);
  fs::create_directories(Project().parent_path() / "Q");
  const std::vector<std::string> before = EntriesOfScratch();
  platform::FileLock lock(Project());
  ASSERT_TRUE(lock.locked());
  ::setenv("KDXML_LOCK_DIR", (scratch_.path() / "other-locks").c_str(), 1);
  for (const fs::path& spelling : {Project() / "", Project() / "." / "", link, Project() / ".." / "P",
                                   fs::relative(Project(), fs::current_path())})
    EXPECT_EQ(ChildLocks(spelling, platform::LockMode::kShared), 1) << spelling;
  ::unsetenv("KDXML_LOCK_DIR");
  EXPECT_EQ(ChildLocks(Project().parent_path() / "Q", platform::LockMode::kExclusive), 0);
  EXPECT_EQ(EntriesOfScratch(), before);
}

// A taker that waited on a folder that another one then moved away locks what the path names now.
TEST_F(FileLockTest, AWaiterLocksWhatThePathNamesOnceTheHolderLetsGo) {
  ::setenv("KDXML_LOCK_WAIT", "600", 1);
  int waiting[2], go[2];
  ASSERT_EQ(::pipe(waiting), 0);
  ASSERT_EQ(::pipe(go), 0);
  // Forked before the lock is taken: a child would otherwise share the held descriptor, and its lock.
  const pid_t waiter = ::fork();
  if (waiter == 0) {
    char byte = 'w';
    if (::read(go[0], &byte, 1) != 1) ::_exit(3);
    try {
      platform::FileLock lock(Project(), platform::LockMode::kExclusive, [&](std::string_view) {
        if (::write(waiting[1], &byte, 1) != 1) ::_exit(3);
      });
      // Locked, the path must name the new folder, whose file says so.
      ::_exit(fs::exists(Project() / "new") ? 0 : 2);
    } catch (...) {
      ::_exit(1);
    }
  }
  ASSERT_GT(waiter, 0);
  std::optional<platform::FileLock> old_folder(std::in_place, Project());
  char byte = 'g';
  ASSERT_EQ(::write(go[1], &byte, 1), 1);
  ASSERT_EQ(::read(waiting[0], &byte, 1), 1);
  // The holder puts a new folder in the old one's place, holds it too, and lets go of the old one.
  fs::rename(Project(), Project().parent_path() / "P.old");
  fs::create_directories(Project());
  fixtures::WriteFile(Project() / "new", "");
  std::optional<platform::FileLock> new_folder(std::in_place, Project());
  old_folder.reset();
  // The waiter wakes on the old folder, finds it gone from the path and waits for the new one.
  ASSERT_EQ(::read(waiting[0], &byte, 1), 1);
  new_folder.reset();
  int status = 0;
  ASSERT_EQ(::waitpid(waiter, &status, 0), waiter);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (int fd : {waiting[0], waiting[1], go[0], go[1]}) ::close(fd);
}

// A folder that is not there yet is made where no one sees it, filled, locked and only then put in
// place; one that is there is locked as it is.
TEST_F(FileLockTest, AFolderToMakeAppearsLockedWithWhatItWasMadeWith) {
  const fs::path folder = Project().parent_path() / "新";
  ::umask(077);
  platform::FileLock made = platform::FileLock::OfFolder(
      folder, 0755, {}, [](int private_folder) { return platform::WriteNewFileAt(private_folder, "mark", "m"); });
  ::umask(022);
  EXPECT_TRUE(made.made());
  EXPECT_EQ(fixtures::ReadFile(folder / "mark"), "m");
  EXPECT_EQ(fs::status(folder).permissions(), static_cast<fs::perms>(0755));  // the umask plays no part
  EXPECT_EQ(ChildLocks(folder, platform::LockMode::kShared), 1);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.parent_path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"P", "新"}));
  // Made already: locked as it stands (here by this process's own scope).
  const platform::FileLock again = platform::FileLock::OfFolder(folder, 0755);
  EXPECT_FALSE(again.made());

  // A maker that gives up leaves nothing; a folder that cannot be made says why.
  const fs::path other = Project().parent_path() / "另";
  EXPECT_THROW(platform::FileLock::OfFolder(other, 0755, {}, [](int) {
                 errno = ENOSPC;
                 return false;
               }),
               platform::LockUnavailableError);
  EXPECT_FALSE(fs::exists(other));
  const fs::path file = scratch_.path() / "a-file";
  fixtures::WriteFile(file, "not a folder");
  try {
    platform::FileLock::OfFolder(file / "P", 0755);
    ADD_FAILURE() << "made under a file";
  } catch (const platform::LockUnavailableError& refused) {
    EXPECT_EQ(std::string(refused.what()), "cannot lock " + (file / "P").string() + ": the folder cannot be made (" +
                                               platform::SystemReasonText(ENOTDIR) + ")");
  }
  EXPECT_EQ(fixtures::ReadFile(file), "not a folder");
}

TEST_F(FileLockTest, ReadersShareTheLockAndAWriterHasItAlone) {
  struct Case {
    platform::LockMode held;
    platform::LockMode wanted;
    int expected;  // 0 taken, 1 refused
  };
  using platform::LockMode;
  const Case cases[] = {
      {LockMode::kShared, LockMode::kShared, 0},
      {LockMode::kShared, LockMode::kExclusive, 1},
      {LockMode::kExclusive, LockMode::kShared, 1},
      {LockMode::kExclusive, LockMode::kExclusive, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "held " << static_cast<int>(c.held) << ", wanted "
                                    << static_cast<int>(c.wanted));
    {
      platform::FileLock held(Project(), c.held);
      EXPECT_EQ(ChildLocks(Project(), c.wanted), c.expected);
      // This process's own scopes never wait for each other.
      platform::FileLock nested(Project(), c.wanted);
      EXPECT_TRUE(nested.locked());
    }
    // Let go, the lock is free for anyone.
    EXPECT_EQ(ChildLocks(Project(), LockMode::kExclusive), 0);
  }
}

// The lock stays held while any scope of this process holds it, whichever scope ends first.
TEST_F(FileLockTest, TheLockIsHeldUntilTheLastScopeEnds) {
  std::optional<platform::FileLock> first(std::in_place, Project());
  platform::FileLock second(Project());
  first.reset();
  EXPECT_TRUE(second.locked());
  EXPECT_EQ(ChildLocks(Project(), platform::LockMode::kShared), 1);
  platform::FileLock moved(std::move(second));
  EXPECT_EQ(ChildLocks(Project(), platform::LockMode::kShared), 1);
}

TEST_F(FileLockTest, TheRefusalNamesThePathAndTheHoldingProcess) {
  const fs::path refusal_file = scratch_.path() / "refusal.txt";
  for (const platform::LockMode mode : {platform::LockMode::kShared, platform::LockMode::kExclusive}) {
    SCOPED_TRACE(static_cast<int>(mode));
    platform::FileLock held(Project(), mode);
    // Another process meets the lock and keeps the refusal's text.
    EXPECT_EQ(InChild([&] {
                try {
                  platform::FileLock second(Project(), platform::LockMode::kExclusive);
                } catch (const platform::LockBusyError& busy) {
                  fixtures::WriteFile(refusal_file, busy.what());
                  return 0;
                }
                return 1;
              }),
              0);
    EXPECT_EQ(fixtures::ReadFile(refusal_file)
                  .rfind(Project().string() + " is in use by process " + std::to_string(::getpid()) +
                             " (test_platform",
                         0),
              0u)
        << fixtures::ReadFile(refusal_file);
  }
}

TEST_F(FileLockTest, ASecondLockerWaitsUntilTheFirstLetsGo) {
  ::setenv("KDXML_LOCK_WAIT", "600", 1);
  // Two children: the first holds the lock until told to let go, the second waits for it; each step
  // is a byte through a pipe.
  int waiting[2], release[2];
  ASSERT_EQ(::pipe(waiting), 0);
  ASSERT_EQ(::pipe(release), 0);
  char byte = 'x';
  const pid_t holder = ChildHoldingLock(Project(), release);
  ASSERT_GT(holder, 0);
  const pid_t waiter = ::fork();
  if (waiter == 0) {
    try {
      platform::FileLock lock(Project(), platform::LockMode::kShared, [&](std::string_view) {
        if (::write(waiting[1], &byte, 1) != 1) ::_exit(3);
      });
      ::_exit(lock.locked() ? 0 : 2);
    } catch (...) {
      ::_exit(1);
    }
  }
  ASSERT_GT(waiter, 0);
  ASSERT_EQ(::read(waiting[0], &byte, 1), 1);
  ASSERT_EQ(::write(release[1], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  ASSERT_EQ(::waitpid(waiter, &status, 0), waiter);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {waiting[0], waiting[1], release[0], release[1]}) ::close(fd);
}

// A folder's read-modify-write lock is the same lock as the one a command holds on the folder: taken
// inside the command's own scope it shares it (never waiting for itself), and another process's waits.
TEST_F(FileLockTest, AnIniWriteInAFolderThisProcessHoldsSharesItsLock) {
  const platform::FileLock project(Project(), platform::LockMode::kShared);
  platform::WriteIniValue((Project() / "000.GC").string(), "工程档案", "工程号", "P");
  EXPECT_EQ(platform::ReadIniValue((Project() / "000.GC").string(), "工程档案", "工程号"), "P");
  EXPECT_EQ(ChildLocks(Project(), platform::LockMode::kExclusive), 1);
}

// A folder's read-modify-write lock that another process holds is waited for as any lock is: the note
// in force is told of the wait, which ends after KDXML_LOCK_WAIT in the refusal naming the holder, the
// file untouched.
TEST_F(FileLockTest, AnIniWriteInAFolderAnotherProcessHoldsWaitsThenIsRefusedNamingIt) {
  ::setenv("KDXML_LOCK_WAIT", "0.05", 1);
  int release[2];
  ASSERT_EQ(::pipe(release), 0);
  char byte = 'x';
  const pid_t holder = ChildHoldingLock(Project(), release);
  ASSERT_GT(holder, 0);
  std::vector<fs::path> waited;
  {
    const platform::LockNotesScope notes(
        {[&](const fs::path& path, std::string_view) { waited.push_back(path); }, {}});
    try {
      platform::WriteIniValue((Project() / "000.GC").string(), "工程档案", "工程号", "P");
      ADD_FAILURE() << "written under another process's lock";
    } catch (const platform::LockBusyError& busy) {
      EXPECT_NE(std::string(busy.what()).find(Project().string() + " is in use by process " + std::to_string(holder)),
                std::string::npos)
          << busy.what();
    }
  }
  ASSERT_EQ(::write(release[1], &byte, 1), 1);
  ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
  EXPECT_EQ(waited, std::vector<fs::path>{Project()});
  EXPECT_FALSE(fs::exists(Project() / "000.GC"));
  for (int fd : {release[0], release[1]}) ::close(fd);
}

// Whether another open of `path` is refused the lock (the process's own lock on it included: a flock of
// another open file conflicts with it).
bool LockedElsewhere(const fs::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool refused = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(descriptor);
  return refused;
}

// The project folder a command holds (HeldFolders), moved away by another hand and a folder put at its
// name: the lock of a name in it, and of it, is had on what the command's every walk reaches (the folder
// held and its entries), at once; the name is never looked at again by a resolution the walks do not
// make (the lock of a unit folder the new folder lacks once went round without end).
TEST_F(FileLockTest, ALockInAHeldFolderMovedAwayIsHadOnTheFolderHeld) {
  fs::create_directories(Project() / "51");
  const fs::path moved = Project().string() + ".x";
  const int status = InChild([&] {
    ::alarm(30);  // a lock that goes round without end ends the child: the test fails, never hangs
    const platform::HeldFolders held;
    if (!platform::HoldFolder(Project())) return 3;
    fs::rename(Project(), moved);
    fs::create_directory(Project());
    const platform::FileLock unit(Project() / "51");
    const platform::FileLock project(Project());
    if (!LockedElsewhere(moved / "51")) return 4;
    if (!LockedElsewhere(moved)) return 5;
    return LockedElsewhere(Project()) ? 6 : 0;
  });
  EXPECT_EQ(status, 0);
}

TEST(PlaceFile, AKeptTargetIsNeverReplacedAndAMissingOneIsMade) {
  fixtures::ScratchFolder scratch;
  const fs::path from = scratch.path() / "new.part1";
  const fs::path target = scratch.path() / "out.gxtb";
  struct Case {
    bool target_there;
    platform::ExistingTarget existing;
    platform::Placed expected;
    std::string target_after;
  };
  const Case cases[] = {
      {false, platform::ExistingTarget::kKeep, platform::Placed::kPlaced, "new"},
      {true, platform::ExistingTarget::kKeep, platform::Placed::kTargetExists, "old"},
      {true, platform::ExistingTarget::kReplace, platform::Placed::kPlaced, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.target_there << " " << static_cast<int>(c.existing));
    fs::remove(target);
    fixtures::WriteFile(from, "new");
    if (c.target_there) fixtures::WriteFile(target, "old");
    EXPECT_EQ(platform::PlaceFile(from, target, c.existing), c.expected);
    EXPECT_EQ(fixtures::ReadFile(target), c.target_after);
    // A refused placement leaves the written file for its writer to remove.
    EXPECT_EQ(fs::exists(from), c.expected != platform::Placed::kPlaced);
  }
}

}  // namespace
