// A preloaded library that makes one chosen call of the file system fail, for the fault-injection
// tests. Chosen by the environment:
// Every variable unset: nothing fails and nothing is counted.
//   KDXML_FAULT_KIND   write (write, pwrite, writev), sync (fsync, fdatasync), rename (rename, renameat,
//                      renameat2), open (an open that creates or writes: open, openat, creat, fopen) or
//                      mkdir (mkdir, mkdirat), mkdtemp (a folder made under a name of its own) or
//                      unlink (unlink, unlinkat: a file or folder removed)
//   KDXML_FAULT_ERRNO  ENOSPC, EIO, EDQUOT or EROFS (ENOSPC when unset); for mkdir and mkdtemp also
//                      TAKEN: the folder the chosen call makes its folder in is removed just before it
//                      (as another command takes back an empty folder it made), and the call then fails
//                      as it does; KILL: the process is killed (SIGKILL) at the chosen call, before it
//                      takes effect, as a machine stop or `kill -9` there would
//   KDXML_FAULT_AT     the number of the call of that kind that fails, from 1; 0 fails none (a count)
//   KDXML_FAULT_UNDER  only calls on paths under this folder count (calls on standard input, output
//                      and error never do)
//   KDXML_FAULT_PROGRAM only a process whose program file has this name counts (its children, the
//                      archiver, run untouched)
//   KDXML_FAULT_COUNT  a file that gets the number of calls of each kind counted ("write N" lines), when
//                      the process ends
//   KDXML_FAULT_LOG    a file that gets a line naming the call that failed
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

enum Kind { kNone, kWrite, kSync, kRename, kOpen, kMkdir, kMkdtemp, kUnlink, kLastKind = kUnlink };

static int g_ready = 0;
static int g_active = 0;
static int g_kind = kNone;
static int g_errno = ENOSPC;
static int g_take_parent = 0;
static int g_kill = 0;
static long g_at = 0;
static long g_counts[kLastKind + 1];
static const char* const kKindNames[] = {"", "write", "sync", "rename", "open", "mkdir", "mkdtemp", "unlink"};
static char g_under[4096] = "";
static size_t g_under_size = 0;

static void* Next(const char* name) { return dlsym(RTLD_NEXT, name); }

static void Setup(void) {
  if (g_ready) return;
  g_ready = 1;
  const char* kind = getenv("KDXML_FAULT_KIND");
  if (!kind && !getenv("KDXML_FAULT_COUNT")) return;
  const char* program = getenv("KDXML_FAULT_PROGRAM");
  if (program && *program) {
    char exe[4096];
    const ssize_t size = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (size <= 0) return;
    exe[size] = 0;
    const char* base = strrchr(exe, '/');
    if (strcmp(base ? base + 1 : exe, program) != 0) return;
  }
  g_active = 1;
  for (int k = kWrite; kind && k <= kLastKind; ++k)
    if (!strcmp(kind, kKindNames[k])) g_kind = k;
  const char* error = getenv("KDXML_FAULT_ERRNO");
  if (error && !strcmp(error, "EIO"))
    g_errno = EIO;
  else if (error && !strcmp(error, "EDQUOT"))
    g_errno = EDQUOT;
  else if (error && !strcmp(error, "EROFS"))
    g_errno = EROFS;
  else if (error && !strcmp(error, "TAKEN"))
    g_take_parent = 1;
  else if (error && !strcmp(error, "KILL"))
    g_kill = 1;
  const char* at = getenv("KDXML_FAULT_AT");
  g_at = at ? atol(at) : 0;
  const char* under = getenv("KDXML_FAULT_UNDER");
  if (under && strlen(under) < sizeof g_under - 1) {
    strcpy(g_under, under);
    g_under_size = strlen(g_under);
    while (g_under_size > 1 && g_under[g_under_size - 1] == '/') g_under[--g_under_size] = 0;
  }
}

__attribute__((destructor)) static void WriteCount(void) {
  const char* file = getenv("KDXML_FAULT_COUNT");
  if (!file || !g_active) return;
  FILE* (*open_file)(const char*, const char*) = Next("fopen");
  FILE* out = open_file(file, "w");
  if (!out) return;
  for (int k = kWrite; k <= kLastKind; ++k) fprintf(out, "%s %ld\n", kKindNames[k], g_counts[k]);
  fclose(out);
}

static int IsUnder(const char* path) {
  if (!g_under_size) return 1;
  if (strncmp(path, g_under, g_under_size) != 0) return 0;
  return path[g_under_size] == 0 || path[g_under_size] == '/';
}

// The absolute path of `path` taken relative to the folder open as `dirfd`.
static int PathUnder(int dirfd, const char* path) {
  if (!g_under_size) return 1;
  if (!path) return 0;
  // A file opened again through its entry in /proc/self/fd is the file it stands for.
  if (strncmp(path, "/proc/self/fd/", 14) == 0) {
    char target[4096];
    const ssize_t size = readlink(path, target, sizeof target - 1);
    if (size <= 0) return 0;
    target[size] = 0;
    return IsUnder(target);
  }
  if (path[0] == '/') return IsUnder(path);
  char base[4096];
  if (dirfd == AT_FDCWD) {
    if (!getcwd(base, sizeof base)) return 0;
  } else {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    const ssize_t size = readlink(link, base, sizeof base - 1);
    if (size <= 0) return 0;
    base[size] = 0;
  }
  char full[8192];
  snprintf(full, sizeof full, "%s/%s", base, path);
  return IsUnder(full);
}

static int DescriptorUnder(int fd) {
  if (fd <= 2) return 0;
  if (!g_under_size) return 1;
  char link[64], target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t size = readlink(link, target, sizeof target - 1);
  if (size <= 0) return 0;
  target[size] = 0;
  return IsUnder(target);
}

static void Log(const char* call, const char* what) {
  const char* file = getenv("KDXML_FAULT_LOG");
  if (!file) return;
  int (*open_file)(const char*, int, ...) = Next("open");
  ssize_t (*write_file)(int, const void*, size_t) = Next("write");
  const int fd = open_file(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  char line[8192];
  const int size =
      snprintf(line, sizeof line, "%s #%ld %s: %s\n", call, g_at, what ? what : "", strerror(g_errno));
  if (size > 0) (void)!write_file(fd, line, (size_t)size);
  close(fd);
}

// True when this call is the one that fails (errno is then set).
static int Fails(int kind, int counted, const char* call, const char* what) {
  Setup();
  if (!g_active || !counted) return 0;
  const long number = __atomic_add_fetch(&g_counts[kind], 1, __ATOMIC_SEQ_CST);
  if (g_kind != kind || g_at <= 0 || number != g_at) return 0;
  Log(call, what);
  if (g_kill) raise(SIGKILL);
  errno = g_errno;
  return 1;
}

static const char* DescriptorName(int fd, char* buffer, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t got = readlink(link, buffer, size - 1);
  buffer[got > 0 ? got : 0] = 0;
  return buffer;
}

#define FAILS_ON_FD(kind, call, fd)            \
  (Setup(), g_active && DescriptorUnder(fd) && \
                Fails(kind, 1, call, DescriptorName(fd, name_buffer, sizeof name_buffer)))

ssize_t write(int fd, const void* buffer, size_t size) {
  static ssize_t (*next)(int, const void*, size_t);
  if (!next) next = Next("write");
  char name_buffer[4096];
  if (FAILS_ON_FD(kWrite, "write", fd)) return -1;
  return next(fd, buffer, size);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  static ssize_t (*next)(int, const void*, size_t, off_t);
  if (!next) next = Next("pwrite");
  char name_buffer[4096];
  if (FAILS_ON_FD(kWrite, "pwrite", fd)) return -1;
  return next(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off_t offset) {
  static ssize_t (*next)(int, const void*, size_t, off_t);
  if (!next) next = Next("pwrite64");
  char name_buffer[4096];
  if (FAILS_ON_FD(kWrite, "pwrite64", fd)) return -1;
  return next(fd, buffer, size, offset);
}

ssize_t writev(int fd, const struct iovec* vector, int count) {
  static ssize_t (*next)(int, const struct iovec*, int);
  if (!next) next = Next("writev");
  char name_buffer[4096];
  if (FAILS_ON_FD(kWrite, "writev", fd)) return -1;
  return next(fd, vector, count);
}

int fsync(int fd) {
  static int (*next)(int);
  if (!next) next = Next("fsync");
  char name_buffer[4096];
  if (FAILS_ON_FD(kSync, "fsync", fd)) return -1;
  return next(fd);
}

int fdatasync(int fd) {
  static int (*next)(int);
  if (!next) next = Next("fdatasync");
  char name_buffer[4096];
  if (FAILS_ON_FD(kSync, "fdatasync", fd)) return -1;
  return next(fd);
}

int rename(const char* from, const char* to) {
  static int (*next)(const char*, const char*);
  if (!next) next = Next("rename");
  Setup();
  if (g_active && Fails(kRename, PathUnder(AT_FDCWD, to), "rename", to)) return -1;
  return next(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  static int (*next)(int, const char*, int, const char*);
  if (!next) next = Next("renameat");
  Setup();
  if (g_active && Fails(kRename, PathUnder(to_dir, to), "renameat", to)) return -1;
  return next(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  static int (*next)(int, const char*, int, const char*, unsigned int);
  if (!next) next = Next("renameat2");
  Setup();
  if (g_active && Fails(kRename, PathUnder(to_dir, to), "renameat2", to)) return -1;
  return next(from_dir, from, to_dir, to, flags);
}

// Removes the folder that `path` (taken relative to `dirfd`) would be made in, where it is empty.
static void TakeParent(int dirfd, const char* path) {
  char parent[4096];
  snprintf(parent, sizeof parent, "%s", path);
  size_t size = strlen(parent);
  while (size > 1 && parent[size - 1] == '/') parent[--size] = 0;
  char* slash = strrchr(parent, '/');
  if (!slash) return;
  *(slash == parent ? slash + 1 : slash) = 0;
  int (*remove_entry)(int, const char*, int) = Next("unlinkat");
  (void)remove_entry(dirfd, parent, AT_REMOVEDIR);
}

int mkdir(const char* path, mode_t mode) {
  static int (*next)(const char*, mode_t);
  if (!next) next = Next("mkdir");
  Setup();
  if (g_active && Fails(kMkdir, PathUnder(AT_FDCWD, path), "mkdir", path)) {
    if (!g_take_parent) return -1;
    TakeParent(AT_FDCWD, path);
  }
  return next(path, mode);
}

int mkdirat(int dirfd, const char* path, mode_t mode) {
  static int (*next)(int, const char*, mode_t);
  if (!next) next = Next("mkdirat");
  Setup();
  if (g_active && Fails(kMkdir, PathUnder(dirfd, path), "mkdirat", path)) {
    if (!g_take_parent) return -1;
    TakeParent(dirfd, path);
  }
  return next(dirfd, path, mode);
}

char* mkdtemp(char* name) {
  static char* (*next)(char*);
  if (!next) next = Next("mkdtemp");
  Setup();
  if (g_active && Fails(kMkdtemp, PathUnder(AT_FDCWD, name), "mkdtemp", name)) {
    if (!g_take_parent) return NULL;
    TakeParent(AT_FDCWD, name);
  }
  return next(name);
}

static int Writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

static int OpenFails(int dirfd, const char* path, int flags, const char* call) {
  Setup();
  return g_active && Writes(flags) && Fails(kOpen, PathUnder(dirfd, path), call, path);
}

#define OPEN_MODE(flags)                 \
  mode_t mode = 0;                       \
  if ((flags) & (O_CREAT | O_TMPFILE)) { \
    va_list arguments;                   \
    va_start(arguments, flags);          \
    mode = va_arg(arguments, mode_t);    \
    va_end(arguments);                   \
  }

int open(const char* path, int flags, ...) {
  static int (*next)(const char*, int, ...);
  if (!next) next = Next("open");
  OPEN_MODE(flags);
  if (OpenFails(AT_FDCWD, path, flags, "open")) return -1;
  return next(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  static int (*next)(const char*, int, ...);
  if (!next) next = Next("open64");
  OPEN_MODE(flags);
  if (OpenFails(AT_FDCWD, path, flags, "open64")) return -1;
  return next(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  static int (*next)(int, const char*, int, ...);
  if (!next) next = Next("openat");
  OPEN_MODE(flags);
  if (OpenFails(dirfd, path, flags, "openat")) return -1;
  return next(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  static int (*next)(int, const char*, int, ...);
  if (!next) next = Next("openat64");
  OPEN_MODE(flags);
  if (OpenFails(dirfd, path, flags, "openat64")) return -1;
  return next(dirfd, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
  static int (*next)(const char*, mode_t);
  if (!next) next = Next("creat");
  if (OpenFails(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, "creat")) return -1;
  return next(path, mode);
}

static int ModeWrites(const char* mode) {
  return mode && (strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+'));
}

FILE* fopen(const char* path, const char* mode) {
  static FILE* (*next)(const char*, const char*);
  if (!next) next = Next("fopen");
  Setup();
  if (g_active && ModeWrites(mode) && Fails(kOpen, PathUnder(AT_FDCWD, path), "fopen", path)) return NULL;
  return next(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  static FILE* (*next)(const char*, const char*);
  if (!next) next = Next("fopen64");
  Setup();
  if (g_active && ModeWrites(mode) && Fails(kOpen, PathUnder(AT_FDCWD, path), "fopen64", path)) return NULL;
  return next(path, mode);
}

int unlink(const char* path) {
  static int (*next)(const char*);
  if (!next) next = Next("unlink");
  Setup();
  if (g_active && Fails(kUnlink, PathUnder(AT_FDCWD, path), "unlink", path)) return -1;
  return next(path);
}

int unlinkat(int dirfd, const char* path, int flags) {
  static int (*next)(int, const char*, int);
  if (!next) next = Next("unlinkat");
  Setup();
  if (g_active && Fails(kUnlink, PathUnder(dirfd, path), "unlinkat", path)) return -1;
  return next(dirfd, path, flags);
}
