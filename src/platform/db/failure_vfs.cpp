#include "platform/db/failure_vfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/db/error.h"
#include "platform/db/foreign_entry.h"
#include "platform/db/pinned_files.h"
#include "platform/db/rules_measurement.h"
#include "platform/db/side_files.h"
#include "platform/shared_folders/crash_points.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"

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
  if (StatName(DatabaseOf(path), &database) != 0) return false;
  return MayUseSideFileWith(side, database);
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

// Why a database is not opened for a journal at its side: where the database is missing (SQLite makes
// it) or empty (made new for SQLite to fill), a journal or write-ahead log at its name that is not used
// (RefusedSideFileText: another user's, no file, or a leftover beside no database) would be taken into
// it, or left beside what SQLite makes there. nullopt when there is none.
std::optional<std::string> JournalWhereDatabaseIsMade(const char* path) {
  struct stat database {};
  const bool there = PinnedStatus(path, &database) || StatName(path, &database) == 0;
  if (there && (!S_ISREG(database.st_mode) || database.st_size > 0)) return std::nullopt;
  for (const char* suffix : {"-journal", "-wal"})
    if (std::optional<std::string> refused = RefusedSideFileText(std::string(path) + suffix)) return refused;
  return std::nullopt;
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
// it opened, and of a journal's, whether one is there: for a database the command holds, the file held
// answers, as every open of the name uses it (whether the name still holds it is the command's own
// check, PinnedFiles::NameTaken). Any other path is walked by the opener, never resolved by the kernel:
// a link of another user on the way (a folder swapped for one while the database was open) fails the
// call, its refusal recorded for the failure SQLite then reports.
sqlite3_syscall_ptr real_stat = nullptr;
int StatOfHeldOrPath(const char* path, struct stat* status) {
  if (PinnedStatus(path, status)) return 0;
  if (!path || !*path) return reinterpret_cast<int (*)(const char*, struct stat*)>(real_stat)(path, status);
  std::optional<RefusedLink> refused;
  const int done = StatName(path, status, &refused);
  if (refused) RecordRefusal(path, *refused);
  return done;
}

// access(2), which SQLite asks whether it may write a database: walked by the opener as its stat is.
int AccessThroughOpener(const char* path, int mode) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  return AccessName(path, mode);
}

// unlink(2) of a journal SQLite is done with, through the folder the opener walks to: a folder on the
// way swapped for another user's link meanwhile never leads the removal elsewhere.
int UnlinkThroughOpener(const char* path) {
  std::optional<RefusedLink> refused;
  const int done = UnlinkName(path, 0, &refused);
  if (refused) RecordRefusal(path, *refused);
  return done;
}

// The folder of a database or journal, which SQLite opens to sync once it made or removed a name in
// it: the folder the opener walks to (a held one opened through its descriptor), never a path
// resolved again.
int OpenFolderToSync(const char* path, int* descriptor) {
  std::optional<RefusedLink> refused;
  Descriptor folder = OpenFolderOf(path ? path : "", &refused);
  if (refused) RecordRefusal(path, *refused);
  *descriptor = folder.release();
  return *descriptor >= 0 ? SQLITE_OK : SQLITE_CANTOPEN;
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
  if ((flags & SQLITE_OPEN_MAIN_DB) && name) {
    if (std::optional<std::string> journal = JournalWhereDatabaseIsMade(name)) {
      last_failure = {DatabaseOf(name), EEXIST, std::move(*journal)};
      return SQLITE_CANTOPEN;
    }
  }
  opening_file = true;
  const int rc = real_vfs->xOpen(real_vfs, name, wrapper->real, flags, &opened_flags);
  const int error = first_open_error != 0 ? first_open_error : errno;
  opening_file = false;
  if (out_flags) *out_flags = opened_flags;
  if (rc != SQLITE_OK) {
    Record(name, error, rc);
    // A journal another user put there is told by its own name, why it is not used and who may remove
    // it, whatever SQLite makes of the failed open ("read-only", "I/O error").
    if (!taken_side_file.empty()) {
      std::string taken = std::exchange(taken_side_file, {});
      std::string refusal = RefusedSideFileText(taken).value_or("the journal " + ShownPath(taken) + " is not used");
      last_failure = {std::move(taken), EEXIST, std::move(refusal)};
    }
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
// The text SQLite knows a database by, where its journal goes beside it: the path as the opener walks
// it (a link followed only by the opener's rule), never resolved by the kernel or by SQLite's own walk
// of lstat and readlink, so that the open that follows walks what was looked at. A link of another user
// on the way, or at the database's own name, is refused here, naming it.
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  if (!name || !*name) return real_vfs->xFullPathname(real_vfs, name, size, out);
  std::optional<RefusedLink> refused;
  const std::optional<std::filesystem::path> walked = WalkedPath(name, refused, LinkToNothing::kFollowed);
  if (!walked) {
    RecordRefusal(name, *refused);
    return SQLITE_CANTOPEN;
  }
  // Where a test holds the process to change the path between this look and the open.
  HoldPoint("database-path-walked");
  const std::string& text = walked->native();
  if (text.size() + 1 > static_cast<std::size_t>(size)) return SQLITE_CANTOPEN;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return SQLITE_OK;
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
      real_vfs->xSetSystemCall(real_vfs, "access", reinterpret_cast<sqlite3_syscall_ptr>(AccessThroughOpener));
      real_vfs->xSetSystemCall(real_vfs, "openDirectory", reinterpret_cast<sqlite3_syscall_ptr>(OpenFolderToSync));
      real_stat = real_vfs->xGetSystemCall(real_vfs, "stat");
      if (real_stat &&
          real_vfs->xSetSystemCall(real_vfs, "stat", reinterpret_cast<sqlite3_syscall_ptr>(StatOfHeldOrPath)) != SQLITE_OK)
        real_stat = nullptr;
    }
    sqlite3_vfs_register(&recorder_vfs, 1);
  });
}

namespace {

std::string DiskText(sqlite3* db, int rc, const Failure& failure) {
  const int primary = rc & 0xFF;
  // A refusal of the opener is what failed: an open, the removal of a journal (an I/O error to SQLite),
  // the look SQLite takes before a write whether its database is still there ("read-only" to it).
  if ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_READONLY) &&
      !failure.refusal.empty())
    return failure.refusal;
  // A read-only connection meets a hot journal it may not roll back without opening it: a journal it
  // would not use is told as an open of it would tell it.
  if (primary == SQLITE_READONLY && db && sqlite3_extended_errcode(db) == SQLITE_READONLY_ROLLBACK)
    for (int i = 0; const char* schema = sqlite3_db_name(db, i); ++i)
      if (const char* file = sqlite3_db_filename(db, schema); file && *file)
        if (std::optional<std::string> journal = RefusedSideFileText(std::string(file) + "-journal")) return *journal;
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

}  // namespace

std::string DiskFailureText(sqlite3* db, int rc) {
  const Failure failure = std::exchange(last_failure, Failure{});
  std::string text = DiskText(db, rc, failure);
  // A link the opener refused names its owner already; a full disk or memory is its own cause.
  const int primary = rc & 0xFF;
  if (!failure.refusal.empty() || primary == SQLITE_FULL || primary == SQLITE_NOMEM) return text;
  const char* main = db ? sqlite3_db_filename(db, "main") : nullptr;
  const std::string file = !failure.file.empty() ? failure.file : main ? std::string(main) : std::string();
  const std::string foreign = ForeignEntryText(file);
  if (foreign.empty()) return text;
  if (text.empty()) text = DbFailureText(file, DbFailureReason(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
  return foreign + ": " + text;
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
