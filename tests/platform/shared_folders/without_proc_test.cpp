// What the platform does through descriptors, done where /proc is not mounted (a container, a chroot):
// a database held open and opened again by SQLite, a folder made, prepared and locked before it is put
// in place, a mode given, a file made in a folder reached by its descriptor alone. Each runs in a child
// process that takes /proc away in a mount namespace of its own; skipped where none can be made.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/settings.h"
#include "fixtures/scratch_folder.h"
#include "platform/db/connection.h"
#include "platform/db/pinned_files.h"
#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/file_lock.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/new_files.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNoNamespace = 77;

// Runs `work` in a child process without /proc: its exit status, 0 when `work` gave true.
int WithoutProc(const std::function<bool()>& work) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::umount2("/proc", MNT_DETACH) != 0)
      ::_exit(kNoNamespace);
    bool done = false;
    try {
      done = !fs::exists("/proc/self") && work();
    } catch (...) {
    }
    ::_exit(done ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

#define EXPECT_DONE_WITHOUT_PROC(work)                                                      \
  do {                                                                                      \
    const int status = WithoutProc(work);                                                   \
    if (status == kNoNamespace) GTEST_SKIP() << "no mount namespace without /proc here";    \
    EXPECT_EQ(status, 0);                                                                   \
  } while (false)

// A database made new and held (a re-import's), then another file renamed over its name: SQLite's
// opens of the name, for writing and for reading, are the file held.
TEST(WithoutProc, APinnedDatabaseIsOpenedAgainAsTheFileHeld) {
  fixtures::ScratchFolder scratch;
  const fs::path database = scratch.path() / "工程库.DB";
  const fs::path held = scratch.path() / "held";  // a second name of the file held
  EXPECT_DONE_WITHOUT_PROC([&] {
    const platform::db::PinnedFiles scope;
    const platform::NewFile made = platform::MakeNewSibling(database, ".tmp");
    if (made.descriptor < 0 || !platform::RenameMadeFile(made, "工程库.DB")) return false;
    fs::create_hard_link(database, held);
    platform::db::PinFile(*made.folder, "工程库.DB", platform::Descriptor(made.descriptor), database);
    fixtures::WriteFile(scratch.path() / "other", "");
    fs::rename(scratch.path() / "other", database);
    platform::db::Connection db;
    db.open(database.string());
    db.exec("CREATE TABLE 行(x); INSERT INTO 行 VALUES(1)");
    db.close();
    platform::db::Connection reader;
    reader.open(database.string(), platform::db::OpenMode::kReadOnly);
    auto count = reader.prepare("SELECT count(*) FROM 行");
    return count.step() && count.column(0).as_text() == "1" && fs::file_size(database) == 0 &&
           fs::file_size(held) > 0;
  });
}

// A folder made under a private name, filled through its descriptor, given its mode and locked, then put
// in place; a mode given to a file and a folder; a file made in a folder known by its descriptor alone.
TEST(WithoutProc, FoldersAreMadeLockedAndGivenModesThroughTheirDescriptors) {
  fixtures::ScratchFolder scratch;
  const fs::path folder = scratch.path() / "新工程";
  EXPECT_DONE_WITHOUT_PROC([&] {
    const platform::FileLock made = platform::FileLock::OfFolder(
        folder, 0750, {}, [](int private_folder) { return platform::WriteNewFileAt(private_folder, "mark", "m"); });
    const platform::Descriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const platform::NewFile inside = platform::MakeNewSiblingAt(opened.get(), "工程库.DB", ".recalc");
    if (inside.descriptor < 0) return false;
    ::close(inside.descriptor);
    return made.made() && fixtures::ReadFile(folder / "mark") == "m" &&
           fs::status(folder).permissions() == static_cast<fs::perms>(0750) &&
           platform::SetEntryMode(folder / "mark", 0604) == 0 &&
           fs::status(folder / "mark").permissions() == static_cast<fs::perms>(0604) &&
           platform::SetEntryMode(folder, 0705) == 0 &&
           fs::status(folder).permissions() == static_cast<fs::perms>(0705) &&
           fs::exists(folder / inside.name) && inside.name.starts_with("工程库.DB.recalc");
  });
}

// The folder of the running program, for a host that declares none, is found without /proc too.
TEST(WithoutProc, TheProgramsOwnFolderIsFound) {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  ASSERT_FALSE(error);
  EXPECT_DONE_WITHOUT_PROC([&] { return HostExeFolder() == program.parent_path().string(); });
}

}  // namespace
