#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/scratch_folder.h"
#include "platform/file_replace.h"

namespace {

namespace fs = std::filesystem;

// Each test has a lock folder of its own and no wait, unless it sets one.
class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("KDXML_LOCK_DIR", (scratch_.path() / "locks").c_str(), 1);
    ::setenv("KDXML_LOCK_WAIT", "0", 1);
    fs::create_directories(Project());
  }
  void TearDown() override {
    ::unsetenv("KDXML_LOCK_DIR");
    ::unsetenv("KDXML_LOCK_WAIT");
    platform::UseLocksOfProgramFolder({});
  }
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

  fixtures::ScratchFolder scratch_;
};

TEST_F(FileLockTest, TheLockFileLivesInTheLockFolderNamedByTheNormalisedPath) {
  const fs::path link = scratch_.path() / "link";
  fs::create_directory_symlink(Project(), link);
  const fs::path lock_file = platform::LockFileOf(Project());
  EXPECT_EQ(lock_file.parent_path(), scratch_.path() / "locks");
  // Every spelling of one folder is one lock; another folder has another.
  for (const fs::path& spelling : {Project() / "", Project() / "." / "", link, Project() / ".." / "P",
                                   fs::relative(Project(), fs::current_path())})
    EXPECT_EQ(platform::LockFileOf(spelling), lock_file) << spelling;
  EXPECT_NE(platform::LockFileOf(Project().parent_path() / "Q"), lock_file);

  platform::FileLock lock(Project());
  ASSERT_TRUE(lock.locked());
  EXPECT_TRUE(fs::exists(lock_file));
  // Nothing beside the project or in its folder.
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(Project().parent_path()))
    entries.push_back(entry.path().string());
  for (const auto& entry : fs::directory_iterator(Project())) entries.push_back(entry.path().string());
  EXPECT_EQ(entries, std::vector<std::string>{Project().string()});
}

// A process that works in a program folder locks in that folder's own lock folder, which every user of
// the program folder shares; KDXML_LOCK_DIR chooses another, whose locks no one in the first meets.
TEST_F(FileLockTest, AProgramFolderHasALockFolderItsUsersShare) {
  const fs::path program = scratch_.path() / "program";
  fs::create_directories(program);
  fs::permissions(program, static_cast<fs::perms>(0775));
  ::unsetenv("KDXML_LOCK_DIR");
  platform::UseLocksOfProgramFolder(program);
  EXPECT_EQ(platform::LockFileOf(Project()).parent_path(), program / ".kdxml-locks");
  {
    platform::FileLock lock(Project());
    // As open as the program folder (here to its group), and no user removes another's lock file.
    EXPECT_EQ(fs::status(program / ".kdxml-locks").permissions(), static_cast<fs::perms>(01775));
    EXPECT_EQ(ChildLocks(Project(), platform::LockMode::kShared), 1);
    ::setenv("KDXML_LOCK_DIR", (scratch_.path() / "other-locks").c_str(), 1);
    EXPECT_EQ(ChildLocks(Project(), platform::LockMode::kExclusive), 0);
    ::unsetenv("KDXML_LOCK_DIR");
  }
  // A process that knows no program folder locks in the user's folder of the temporary folder.
  platform::UseLocksOfProgramFolder({});
  EXPECT_EQ(platform::LockFolder(), fs::path("/tmp") / ("kdxml-locks-uid" + std::to_string(::geteuid())));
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
  int held[2], waiting[2], release[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(waiting), 0);
  ASSERT_EQ(::pipe(release), 0);
  char byte = 'x';
  const pid_t holder = ::fork();
  if (holder == 0) {
    platform::FileLock lock(Project(), platform::LockMode::kExclusive);
    if (::write(held[1], &byte, 1) != 1 || ::read(release[0], &byte, 1) != 1) ::_exit(3);
    ::_exit(0);
  }
  ASSERT_GT(holder, 0);
  ASSERT_EQ(::read(held[0], &byte, 1), 1);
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
  for (int fd : {held[0], held[1], waiting[0], waiting[1], release[0], release[1]}) ::close(fd);
}

// A lock folder that cannot be made or is none never lets a scope run unlocked: it is refused, naming
// the path, why, and the setting that chooses another lock folder.
TEST_F(FileLockTest, ALockThatCannotBeTakenIsRefusedNamingWhy) {
  const fs::path file = scratch_.path() / "a-file";
  fixtures::WriteFile(file, "not a folder");
  const struct {
    fs::path lock_folder;
    std::string reason;
  } cases[] = {
      {file, "the lock folder " + file.string() + " is no folder"},
      {file / "locks", "the lock folder " + (file / "locks").string() + " cannot be made (Not a directory)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lock_folder.string());
    ::setenv("KDXML_LOCK_DIR", c.lock_folder.c_str(), 1);
    try {
      platform::FileLock lock(Project());
      ADD_FAILURE() << "locked: " << lock.locked();
    } catch (const platform::LockUnavailableError& refused) {
      EXPECT_EQ(std::string(refused.what()), "cannot lock " + Project().string() + ": " + c.reason +
                                                 "; KDXML_LOCK_DIR names another lock folder");
    }
  }
  EXPECT_EQ(fixtures::ReadFile(file), "not a folder");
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
