#include "platform/db/failure_vfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/db/pinned_files.h"
#include "platform/db/rules_measurement.h"
#include "platform/name_opener.h"
#include "platform/paths.h"
#include "platform/system_reason.h"

namespace platform::db::detail {

namespace {

// The last write of this thread that the disk refused: the database and the operating system's error.
struct Failure {
  std::string file;
  int error = 0;
  std::string refusal;  // the opener's refusal of the file (a link of another user, a FIFO), whole
};
thread_local Failure last_failure;

// Databases that SQLite opened read-only because the read-write open failed, with its error.
std::mutex read_only_mutex;
std::map<std::string, int>& ReadOnlyOpens() {
  static auto* opens = new std::map<std::string, int>;
  return *opens;
}

// The database a file belongs to: its journal's name without "-journal" (or "-wal", "-shm").
std::string DatabaseOf(const char* name) {
  std::string_view text = name ? name : "";
  for (std::string_view suffix : {"-journal", "-wal", "-shm"})
    if (text.ends_with(suffix)) text.remove_suffix(suffix.size());
  return std::string(text);
}

void Record(const char* name, int error, int rc) {
  if (error == 0) error = (rc & 0xFF) == SQLITE_FULL ? ENOSPC : EIO;
  last_failure = {DatabaseOf(name), error, {}};
}

// A path of a database or journal that SQLite could not use because a link of another user leads there.
void RecordRefusal(const char* path, const RefusedLink& refused) {
  last_failure = {DatabaseOf(path), EPERM, refused.Refusal()};
}

sqlite3_vfs* real_vfs = nullptr;
sqlite3_vfs recorder_vfs;

// The error of the first open(2) that failed in this thread since the last xOpen began: SQLite retries
// a read-write open that fails as a read-only one, whose error (the file missing) hides the first.
thread_local int first_open_error = 0;
sqlite3_syscall_ptr real_open = nullptr;

// The journal of this thread's last open that was refused as another user's (see OpenSideFile).
thread_local std::string taken_side_file;
// Whether this thread is inside SQLite's open of a database or journal (xOpen): the open(2) calls made
// then open files, through the opener; any other (a folder opened to sync it) is SQLite's own.
thread_local bool opening_file = false;
// The opener's refusal of this thread's last open inside xOpen.
thread_local std::string refused_open;

// open(2) of a file, through the opener: no link of another user followed, nothing but a file opened.
int OpenThroughOpener(const char* path, int flags, int mode) {
  OpenedName opened = OpenName(path, flags, static_cast<mode_t>(mode), Expect::kFile);
  if (!opened.refusal.empty()) refused_open = opened.refusal;
  if (!opened) {
    errno = opened.error;
    return -1;
  }
  return opened.descriptor.release();
}

int RealOpen(const char* path, int flags, int mode) {
  return reinterpret_cast<int (*)(const char*, int, int)>(real_open)(path, flags, mode);
}

bool IsSideFile(std::string_view path) { return path.ends_with("-journal") || path.ends_with("-wal"); }

// Whether a journal found at its name may be used with its database: a regular file of this user, of
// the database's owner, or of the database's group while that group may write the database (its maker
// could have written the database itself). Any other was put there by someone who may not write the
// database, in a folder open to them.
bool MayUseSideFile(int descriptor, const char* path) {
  struct stat side {}, database {};
  if (::fstat(descriptor, &side) != 0 || !S_ISREG(side.st_mode)) return false;
  if (side.st_uid == ::geteuid()) return true;
  if (::stat(DatabaseOf(path).c_str(), &database) != 0) return false;
  return side.st_uid == database.st_uid || (side.st_gid == database.st_gid && (database.st_mode & S_IWGRP));
}

// A journal (or write-ahead log) is a name SQLite makes beside its database, in a folder other users may
// write: it is made new (O_EXCL, no link followed), and one found at its name is used only when
// MayUseSideFile; else (a link included) the open fails with EEXIST, naming it.
int OpenSideFile(const char* path, int flags, int mode) {
  flags |= O_NOFOLLOW;
  if (flags & O_CREAT) {
    const int made = OpenThroughOpener(path, flags | O_EXCL, mode);
    if (made >= 0 || errno != EEXIST) return made;
    flags &= ~O_CREAT;
  }
  const int descriptor = OpenThroughOpener(path, flags, mode);
  // A journal that is no file (a FIFO, a folder) is taken as one another user put there.
  const bool no_file = descriptor < 0 && !refused_open.empty() && errno != EPERM;
  if (no_file) refused_open.clear();
  if (descriptor >= 0 ? MayUseSideFile(descriptor, path) : (errno != ELOOP && !no_file)) return descriptor;
  if (descriptor >= 0) ::close(descriptor);
  taken_side_file = path;
  errno = EEXIST;
  return -1;
}

// SQLite makes a new database 0644 whatever the umask; it is made as every file of this user is, 0666
// less the umask, so that a group sharing the folder may write it too. (A journal takes its database's
// mode from SQLite, a scratch file its own 0600: neither is given the default.)
constexpr int kSqliteDefaultMode = 0644;

// A database the command holds (pinned_files.h) is opened as the file held, never looked up again.
int OpenDatabase(const char* path, int flags, int mode) {
  bool held = false;
  const int pinned = PinnedDescriptor(path, flags, held);
  return held ? pinned : OpenThroughOpener(path, flags, mode);
}

int RecordingOpen(const char* path, int flags, int mode) {
  const bool side_file = path && IsSideFile(path);
  if ((flags & O_CREAT) && !side_file && mode == kSqliteDefaultMode) mode = 0666;
  const int descriptor = side_file      ? OpenSideFile(path, flags, mode)
                         : opening_file ? OpenDatabase(path, flags, mode)
                                        : RealOpen(path, flags, mode);
  if (descriptor < 0 && first_open_error == 0) first_open_error = errno;
  return descriptor;
}

// stat(2) of a database's path, which SQLite asks before each write whether the name still holds the file
// it opened: for a database the command holds, the file held answers, as every open of the name uses it
// (whether the name still holds it is the command's own check, PinnedFiles::NameTaken).
// Any other path is looked at only where no link of another user leads: such a link on the way (a
// folder swapped for one while the database was open) fails the call, its refusal recorded for the
// failure SQLite then reports.
sqlite3_syscall_ptr real_stat = nullptr;
int StatOfHeldOrPath(const char* path, struct stat* status) {
  if (PinnedStatus(path, status)) return 0;
  if (path && *path)
    if (const std::optional<RefusedLink> refused = FirstRefusedLink(path)) {
      RecordRefusal(path, *refused);
      errno = EPERM;
      return -1;
    }
  return reinterpret_cast<int (*)(const char*, struct stat*)>(real_stat)(path, status);
}

// unlink(2) of a journal SQLite is done with, through the folder the opener walks to: a folder on the
// way swapped for another user's link meanwhile never leads the removal elsewhere.
int UnlinkThroughOpener(const char* path) {
  const WalkedName walked = WalkToFolderOf(path);
  if (walked.refused) {
    RecordRefusal(path, *walked.refused);
    errno = EPERM;
    return -1;
  }
  if (!walked) {
    errno = walked.error;
    return -1;
  }
  return ::unlinkat(walked.folder.get(), walked.name.c_str(), 0);
}

struct File {
  sqlite3_file base;
  sqlite3_file* real;
  const char* name;  // valid until the file is closed (SQLite's promise for xOpen's name)
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }
const sqlite3_io_methods* Methods(sqlite3_file* file) { return Real(file)->pMethods; }

// Runs a method of the real file; a failure records the file and errno.
template <typename Call>
int Recorded(sqlite3_file* file, Call call) {
  errno = 0;
  const int rc = call();
  if (rc != SQLITE_OK) Record(reinterpret_cast<File*>(file)->name, errno, rc);
  return rc;
}

int Close(sqlite3_file* file) {
  const int rc = Methods(file)->xClose(Real(file));
  return rc;
}
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  return Methods(file)->xRead(Real(file), buffer, amount, offset);
}
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  return Recorded(file, [&] { return Methods(file)->xWrite(Real(file), buffer, amount, offset); });
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  return Recorded(file, [&] { return Methods(file)->xTruncate(Real(file), size); });
}
int Sync(sqlite3_file* file, int flags) {
  return Recorded(file, [&] { return Methods(file)->xSync(Real(file), flags); });
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) { return Methods(file)->xFileSize(Real(file), size); }
int Lock(sqlite3_file* file, int level) { return Methods(file)->xLock(Real(file), level); }
int Unlock(sqlite3_file* file, int level) { return Methods(file)->xUnlock(Real(file), level); }
int CheckReservedLock(sqlite3_file* file, int* out) {
  return Methods(file)->xCheckReservedLock(Real(file), out);
}
int FileControl(sqlite3_file* file, int op, void* argument) {
  return Methods(file)->xFileControl(Real(file), op, argument);
}
int SectorSize(sqlite3_file* file) { return Methods(file)->xSectorSize(Real(file)); }
int DeviceCharacteristics(sqlite3_file* file) { return Methods(file)->xDeviceCharacteristics(Real(file)); }
int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
  if (Methods(file)->iVersion < 2) return SQLITE_IOERR;
  return Methods(file)->xShmMap(Real(file), page, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
  if (Methods(file)->iVersion < 2) return SQLITE_IOERR;
  return Methods(file)->xShmLock(Real(file), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) {
  if (Methods(file)->iVersion >= 2) Methods(file)->xShmBarrier(Real(file));
}
int ShmUnmap(sqlite3_file* file, int remove) {
  if (Methods(file)->iVersion < 2) return SQLITE_OK;
  return Methods(file)->xShmUnmap(Real(file), remove);
}
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  if (Methods(file)->iVersion < 3) {
    *out = nullptr;
    return SQLITE_OK;
  }
  return Methods(file)->xFetch(Real(file), offset, amount, out);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer) {
  if (Methods(file)->iVersion < 3) return SQLITE_OK;
  return Methods(file)->xUnfetch(Real(file), offset, pointer);
}

const sqlite3_io_methods kMethods = {3,
                                     Close,
                                     Read,
                                     Write,
                                     Truncate,
                                     Sync,
                                     FileSize,
                                     Lock,
                                     Unlock,
                                     CheckReservedLock,
                                     FileControl,
                                     SectorSize,
                                     DeviceCharacteristics,
                                     ShmMap,
                                     ShmLock,
                                     ShmBarrier,
                                     ShmUnmap,
                                     Fetch,
                                     Unfetch};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  auto* wrapper = reinterpret_cast<File*>(file);
  wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
  wrapper->name = name;
  wrapper->base.pMethods = nullptr;
  int opened_flags = 0;
  errno = 0;
  first_open_error = 0;
  taken_side_file.clear();
  refused_open.clear();
  opening_file = true;
  const int rc = real_vfs->xOpen(real_vfs, name, wrapper->real, flags, &opened_flags);
  const int error = first_open_error != 0 ? first_open_error : errno;
  opening_file = false;
  if (out_flags) *out_flags = opened_flags;
  if (rc != SQLITE_OK) {
    Record(name, error, rc);
    // A journal another user put there is told by its own name, not its database's.
    if (!taken_side_file.empty()) last_failure = {std::exchange(taken_side_file, {}), EEXIST, {}};
    // A file the opener refused is told by its refusal.
    if (!refused_open.empty()) last_failure.refusal = std::exchange(refused_open, {});
    if (wrapper->real->pMethods) wrapper->real->pMethods->xClose(wrapper->real);
    return rc;
  }
  if ((flags & SQLITE_OPEN_READWRITE) && (opened_flags & SQLITE_OPEN_READONLY) && name) {
    const std::lock_guard lock(read_only_mutex);
    ReadOnlyOpens()[DatabaseOf(name)] = error != 0 ? error : EACCES;
  }
  wrapper->base.pMethods = &kMethods;
  return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int sync_folder) {
  return real_vfs->xDelete(real_vfs, name, sync_folder);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return real_vfs->xAccess(real_vfs, name, flags, out);
}
// SQLite resolves the links of a database's path here, before it opens it: a link of another user on
// the way, or at the database's own name, is refused first, naming it.
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  if (name && *name)
    if (const std::optional<RefusedLink> refused = FirstRefusedLink(name)) {
      RecordRefusal(name, *refused);
      return SQLITE_CANTOPEN;
    }
  return real_vfs->xFullPathname(real_vfs, name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return real_vfs->xDlOpen(real_vfs, name); }
void DlError(sqlite3_vfs*, int size, char* out) { real_vfs->xDlError(real_vfs, size, out); }
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return real_vfs->xDlSym(real_vfs, handle, symbol);
}
void DlClose(sqlite3_vfs*, void* handle) { real_vfs->xDlClose(real_vfs, handle); }
int Randomness(sqlite3_vfs*, int size, char* out) { return real_vfs->xRandomness(real_vfs, size, out); }
int Sleep(sqlite3_vfs*, int microseconds) { return real_vfs->xSleep(real_vfs, microseconds); }
int CurrentTime(sqlite3_vfs*, double* out) { return real_vfs->xCurrentTime(real_vfs, out); }
int GetLastError(sqlite3_vfs*, int size, char* out) { return real_vfs->xGetLastError(real_vfs, size, out); }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return real_vfs->xCurrentTimeInt64(real_vfs, out); }
int SetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
  return real_vfs->xSetSystemCall(real_vfs, name, call);
}
sqlite3_syscall_ptr GetSystemCall(sqlite3_vfs*, const char* name) {
  return real_vfs->xGetSystemCall(real_vfs, name);
}
const char* NextSystemCall(sqlite3_vfs*, const char* name) {
  return real_vfs->xNextSystemCall(real_vfs, name);
}

std::string Text(const std::string& file, int error) {
  return "Unable to write to " + ShownPath(file) + ": " + SystemReasonText(error);
}

}  // namespace

void InstallFailureRecorder() {
  measure::NoteDatabaseOpen();  // called before every open of a database file
  if (measure::SharingRulesTakenOut()) return;  // SQLite's own file layer, for the benchmark
  static std::once_flag installed;
  std::call_once(installed, [] {
    real_vfs = sqlite3_vfs_find(nullptr);
    if (!real_vfs || real_vfs->iVersion < 3) return;
    recorder_vfs = *real_vfs;
    recorder_vfs.szOsFile = static_cast<int>(sizeof(File)) + real_vfs->szOsFile;
    recorder_vfs.zName = "kdxml-recorder";
    recorder_vfs.pNext = nullptr;
    recorder_vfs.xOpen = Open;
    recorder_vfs.xDelete = Delete;
    recorder_vfs.xAccess = Access;
    recorder_vfs.xFullPathname = FullPathname;
    recorder_vfs.xDlOpen = DlOpen;
    recorder_vfs.xDlError = DlError;
    recorder_vfs.xDlSym = DlSym;
    recorder_vfs.xDlClose = DlClose;
    recorder_vfs.xRandomness = Randomness;
    recorder_vfs.xSleep = Sleep;
    recorder_vfs.xCurrentTime = CurrentTime;
    recorder_vfs.xGetLastError = GetLastError;
    recorder_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    recorder_vfs.xSetSystemCall = SetSystemCall;
    recorder_vfs.xGetSystemCall = GetSystemCall;
    recorder_vfs.xNextSystemCall = NextSystemCall;
    if (real_vfs->xGetSystemCall && real_vfs->xSetSystemCall) {
      real_open = real_vfs->xGetSystemCall(real_vfs, "open");
      if (real_open &&
          real_vfs->xSetSystemCall(real_vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(RecordingOpen)) !=
              SQLITE_OK)
        real_open = nullptr;
      real_vfs->xSetSystemCall(real_vfs, "unlink", reinterpret_cast<sqlite3_syscall_ptr>(UnlinkThroughOpener));
      real_stat = real_vfs->xGetSystemCall(real_vfs, "stat");
      if (real_stat &&
          real_vfs->xSetSystemCall(real_vfs, "stat", reinterpret_cast<sqlite3_syscall_ptr>(StatOfHeldOrPath)) != SQLITE_OK)
        real_stat = nullptr;
    }
    sqlite3_vfs_register(&recorder_vfs, 1);
  });
}

std::string DiskFailureText(sqlite3* db, int rc) {
  const int primary = rc & 0xFF;
  const Failure failure = std::exchange(last_failure, Failure{});
  // A refusal of the opener is what failed: an open, the removal of a journal (an I/O error to SQLite),
  // the look SQLite takes before a write whether its database is still there ("read-only" to it).
  if ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_READONLY) &&
      !failure.refusal.empty())
    return failure.refusal;
  if (primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) {
    if (!failure.file.empty()) return Text(failure.file, failure.error);
    const char* main = db ? sqlite3_db_filename(db, "main") : nullptr;
    if (primary == SQLITE_FULL && main && *main) return Text(main, ENOSPC);
    return {};
  }
  if (primary == SQLITE_READONLY && db) {
    // The schema SQLite opened read-only because its read-write open failed.
    for (int i = 0; const char* schema = sqlite3_db_name(db, i); ++i) {
      const char* file = sqlite3_db_filename(db, schema);
      if (!file || !*file || sqlite3_db_readonly(db, schema) != 1) continue;
      const std::lock_guard lock(read_only_mutex);
      if (auto found = ReadOnlyOpens().find(file); found != ReadOnlyOpens().end())
        return Text(file, found->second);
    }
  }
  return {};
}

bool MayUseSideFileAt(const std::string& path) {
  // The journal itself, a link included, as the database's open would meet it.
  const WalkedName walked = WalkToFolderOf(path);
  if (!walked) return false;
  const Descriptor journal(
      ::openat(walked.folder.get(), walked.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  return journal && MayUseSideFile(journal.get(), path.c_str());
}

}  // namespace platform::db::detail
