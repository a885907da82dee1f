#include "platform/shared_folders/entry_changes.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "platform/shared_folders/entry_group.h"
#include "platform/shared_folders/file_replace.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The folder that holds `path`'s last name, as the opener walks it; a refusal is thrown.
WalkedName FolderOf(const fs::path& path) {
  WalkedName walked = WalkToFolderOf(path);
  if (walked.refused) throw OpenRefused(walked.refused->Refusal());
  return walked;
}

int Rename2(int from, const char* from_name, int to, const char* to_name, unsigned flags) {
  // A folder held for the command (name_opener.h) that leaves its name, or is replaced, is no longer used.
  LetGoOfEntryAt(from, from_name);
  LetGoOfEntryAt(to, to_name);
  // What takes another entry's place keeps that entry's mode and group.
  if (!(flags & RENAME_NOREPLACE)) KeepReplacedRights(from, from_name, to, to_name);
  const long done = ::syscall(SYS_renameat2, from, from_name, to, to_name, flags);
  return done == 0 ? 0 : errno;
}

}  // namespace

bool FolderEntryNames(int folder, std::vector<std::string>& names) {
  // An O_PATH descriptor cannot be listed: the folder is opened again through it.
  const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return false;
  DIR* dir = ::fdopendir(listed);
  if (!dir) {
    const int error = errno;
    ::close(listed);
    errno = error;
    return false;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int error = errno;
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  errno = error;
  return error == 0;
}

int RemoveEntryAt(int folder, const std::string& name) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  LetGoOfEntry(status);
  if (!S_ISDIR(status.st_mode)) return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
  const Descriptor inside(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!inside) return errno;
  std::vector<std::string> names;
  if (!FolderEntryNames(inside.get(), names)) return errno;
  for (const std::string& entry : names)
    if (const int error = RemoveEntryAt(inside.get(), entry); error != 0 && error != ENOENT) return error;
  return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

bool EmptyFolderAt(int folder, bool stop_at_failure, const EntryFilter& take) {
  std::vector<std::string> names;
  if (!FolderEntryNames(folder, names)) return false;
  bool all_gone = true;
  for (const std::string& name : names) {
    if (!all_gone && stop_at_failure) break;
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) all_gone = false;  // ENOENT: gone meanwhile
      continue;
    }
    if (take && !take(name, status)) continue;
    if (const int error = RemoveEntryAt(folder, name); error != 0 && error != ENOENT) all_gone = false;
  }
  return all_gone;
}

int RemoveEntry(const fs::path& path) {
  const WalkedName walked = FolderOf(path);
  if (!walked) return walked.error;
  return RemoveEntryAt(walked.folder.get(), walked.name);
}

Descriptor OpenFolderNoFollow(const fs::path& path) {
  OpenedName opened = OpenName(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, Expect::kFolder);
  if (opened.refusal.empty() || opened.error != EPERM) {
    if (!opened) errno = opened.error == EINVAL ? ENOTDIR : opened.error;
    return std::move(opened.descriptor);
  }
  throw OpenRefused(opened.refusal);
}

int RenameEntryAt(int from, const std::string& from_name, int to, const std::string& to_name,
                  unsigned flags) {
  return Rename2(from, from_name.c_str(), to, to_name.c_str(), flags);
}

int RenameEntry(const fs::path& from, const fs::path& to, unsigned flags) {
  const WalkedName source = FolderOf(from);
  if (!source) return source.error;
  const WalkedName target = FolderOf(to);
  if (!target) return target.error;
  return Rename2(source.folder.get(), source.name.c_str(), target.folder.get(), target.name.c_str(), flags);
}

int ExchangeWithJudged(const fs::path& from, const fs::path& to, int judged) {
  struct stat expected {};
  if (::fstat(judged, &expected) != 0) return errno;
  const WalkedName source = FolderOf(from);
  if (!source) return source.error;
  const WalkedName target = FolderOf(to);
  if (!target) return target.error;
  const auto holds_judged = [&expected](int folder, const std::string& name) {
    struct stat status {};
    return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           status.st_dev == expected.st_dev && status.st_ino == expected.st_ino;
  };
  if (!holds_judged(target.folder.get(), target.name)) return ESTALE;
  if (const int error = Rename2(source.folder.get(), source.name.c_str(), target.folder.get(), target.name.c_str(),
                                RENAME_EXCHANGE);
      error != 0)
    return error;
  if (holds_judged(source.folder.get(), source.name)) return 0;
  // Another entry took the name between the look and the exchange: it goes back to its name as it was.
  (void)::syscall(SYS_renameat2, source.folder.get(), source.name.c_str(), target.folder.get(), target.name.c_str(),
                  RENAME_EXCHANGE);
  return ESTALE;
}

int MakeFolder(const fs::path& path, mode_t mode) {
  const WalkedName walked = FolderOf(path);
  if (!walked) return walked.error;
  if (::mkdirat(walked.folder.get(), walked.name.c_str(), mode) != 0) return errno;
  GiveMadeEntryShare(walked.folder.get(), walked.name);
  return 0;
}

int MakeFolders(const fs::path& path, std::vector<fs::path>* made) {
  // The nearest folder that is there is walked to first; each missing one below it is made through the
  // one before it and opened as made, without following a link put at its name meanwhile.
  fs::path normal = path.lexically_normal();
  while (normal.has_relative_path() && !normal.has_filename()) normal = normal.parent_path();
  std::vector<std::string> missing;
  fs::path existing = normal;
  for (;;) {
    const WalkedName walked = WalkToName(existing);
    if (walked.refused) throw OpenRefused(walked.refused->Refusal());
    if (walked) {
      struct stat status {};
      if (::fstatat(walked.folder.get(), walked.name.c_str(), &status, 0) == 0) {
        if (!S_ISDIR(status.st_mode)) return ENOTDIR;
        break;
      }
      if (errno != ENOENT) return errno;
    } else if (walked.error != ENOENT) {
      return walked.error;
    }
    if (!existing.has_relative_path() || existing.filename() == "..") return ENOENT;
    missing.push_back(existing.filename().string());
    existing = existing.has_parent_path() ? existing.parent_path() : fs::path(".");
  }
  OpenedName opened = OpenName(existing, O_RDONLY | O_DIRECTORY, 0, Expect::kFolder);
  if (!opened.refusal.empty()) throw OpenRefused(opened.refusal);
  if (!opened) return opened.error;
  Descriptor at = std::move(opened.descriptor);
  fs::path walked = existing;
  for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
    const bool made_here = ::mkdirat(at.get(), name->c_str(), 0777) == 0;
    if (!made_here && errno != EEXIST) return errno;
    if (made_here) GiveMadeEntryShare(at.get(), *name);
    walked /= *name;
    Descriptor next(::openat(at.get(), name->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return errno == ELOOP ? ENOTDIR : errno;
    if (made_here && made) made->push_back(walked);
    at = std::move(next);
  }
  return 0;
}

int MakePrivateFolderAt(int folder, const std::string& stem, std::string& name, mode_t mode) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  for (int draw = 0; draw < 100; ++draw) {
    std::string drawn = stem + "-";
    for (int n = 0; n < 6; ++n) drawn += kLetters[letter(random)];
    if (::mkdirat(folder, drawn.c_str(), mode) == 0) {
      // Held as this process's for its life: gone before that (taken for a stopped one's), it is drawn again.
      if (!KeepHeldAsLiveAt(folder, drawn)) continue;
      name = std::move(drawn);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

fs::path MakePrivateFolder(const fs::path& folder, const std::string& stem) {
  const WalkedName walked = WalkToName(folder);
  if (walked.refused) throw OpenRefused(walked.refused->Refusal());
  if (!walked) {
    errno = walked.error;
    return {};
  }
  const Descriptor inside(
      ::openat(walked.folder.get(), walked.name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!inside) return {};
  std::string name;
  if (const int error = MakePrivateFolderAt(inside.get(), stem, name); error != 0) {
    errno = error;
    return {};
  }
  return folder / name;
}

bool RemoveOpenedFolder(const fs::path& path, int opened) {
  const WalkedName walked = WalkToFolderOf(path);
  struct stat held {
  }, found{};
  if (!walked || ::fstat(opened, &held) != 0 ||
      ::fstatat(walked.folder.get(), walked.name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  if (found.st_dev != held.st_dev || found.st_ino != held.st_ino) return false;
  LetGoOfEntry(found);
  // rmdir never removes a folder that is not empty, nor follows a link at the name.
  return ::unlinkat(walked.folder.get(), walked.name.c_str(), AT_REMOVEDIR) == 0;
}

int SetOpenedMode(int opened, mode_t mode) { return ::fchmod(opened, mode & 07777) == 0 ? 0 : errno; }

int RemoveEmptyFolder(const fs::path& path) {
  const WalkedName walked = FolderOf(path);
  if (!walked) return walked.error;
  struct stat status {};
  if (::fstatat(walked.folder.get(), walked.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(status.st_mode)) return ENOTDIR;
  LetGoOfEntry(status);
  return ::unlinkat(walked.folder.get(), walked.name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

int SetEntryMode(const fs::path& path, mode_t mode) {
  const WalkedName walked = FolderOf(path);
  if (!walked) return walked.error;
  // What stands at the name, never a link followed: looked at through an O_PATH descriptor, which acts on
  // nothing (a FIFO, a device) but cannot be given a mode by fchmod.
  const Descriptor entry(::openat(walked.folder.get(), walked.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!entry) return errno;
  struct stat status {};
  if (::fstat(entry.get(), &status) != 0) return errno;
  if (S_ISLNK(status.st_mode)) return ELOOP;
  // A file or a folder is opened for reading, which acts on nothing either, and given its mode by fchmod
  // when it is the entry looked at.
  int error = EOPNOTSUPP;
  if (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
    const Descriptor opened(::openat(walked.folder.get(), walked.name.c_str(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                         (S_ISDIR(status.st_mode) ? O_DIRECTORY : 0)));
    struct stat now {};
    if (opened && ::fstat(opened.get(), &now) == 0 && now.st_dev == status.st_dev && now.st_ino == status.st_ino)
      return ::fchmod(opened.get(), mode & 07777) == 0 ? 0 : errno;
    error = opened ? ENOENT : errno;  // another entry put at the name meanwhile: the one looked at is gone
  }
  // Anything else, or what this user may not read: fchmodat2 on the O_PATH descriptor itself (Linux 6.6).
  const int failure = SetPathDescriptorMode(entry.get(), mode);
  return failure == ENOSYS ? error : failure;
}

int SetPathDescriptorMode(int entry, mode_t mode) {
  // fchmodat2(2), whose number is one on every architecture.
#ifdef SYS_fchmodat2
  constexpr long kFchmodat2 = SYS_fchmodat2;
#else
  constexpr long kFchmodat2 = 452;
#endif
  return ::syscall(kFchmodat2, entry, "", mode & 07777, AT_EMPTY_PATH) == 0 ? 0 : errno;
}

int SetEntryTimes(const fs::path& path, const struct timespec times[2]) {
  const WalkedName walked = FolderOf(path);
  if (!walked) return walked.error;
  return ::utimensat(walked.folder.get(), walked.name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

}  // namespace platform

