#include "platform/shared_folders/new_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <ext/stdio_filebuf.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/entry_group.h"
#include "platform/shared_folders/file_replace.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/stop_cleanup.h"

namespace platform {

namespace {

// Twelve letters or digits nobody can guess: each name drawn is new to every other process.
std::string RandomPart() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[12];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t now = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (now > 0) got += static_cast<std::size_t>(now);
    else if (errno != EINTR) break;
  }
  std::string part;
  for (std::size_t i = 0; i < sizeof bytes; ++i) part += kLetters[bytes[i] % (sizeof kLetters - 1)];
  return part;
}

// Open for reading too: a database made new is held as made (PinFile) and serves SQLite's reads.
// What a folder its group may write gives what is made in it, the group's rights, is given at once.
int OpenNewIn(int folder, const std::string& name) {
  const int made = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (made >= 0) GiveMadeEntryShare(folder, name);
  return made;
}

// The folder of `target`, walked by the opener, shared by what is made in it.
std::shared_ptr<const Descriptor> FolderOf(const std::filesystem::path& target, std::string& name, int& error) {
  WalkedName walked = WalkToFolderOf(target);
  if (walked.refused) throw OpenRefused(walked.refused->Refusal());
  if (!walked) {
    error = walked.error;
    return nullptr;
  }
  name = walked.name;
  return std::make_shared<const Descriptor>(std::move(walked.folder));
}

// Holds the file just made as this process's (HoldAsLive) through a copy of its descriptor that the
// NewFile keeps. False, the descriptor closed, when its name went before it was held: another command
// took it for a stopped process's, and a new name is drawn.
bool HeldAsMade(NewFile& made) {
  Descriptor copy(::fcntl(made.descriptor, F_DUPFD_CLOEXEC, 0));
  if (!copy || !HoldAsLive(copy.get())) return true;  // the process id alone tells
  struct stat held {}, found{};
  if (::fstat(copy.get(), &held) == 0 &&
      (::fstatat(made.folder->get(), made.name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0 ||
       found.st_dev != held.st_dev || found.st_ino != held.st_ino)) {
    ::close(std::exchange(made.descriptor, -1));
    return false;
  }
  made.live = std::make_shared<const Descriptor>(std::move(copy));
  return true;
}

// Makes "<start>-<random>" new in the folder `made` holds, its path beside `start`.
NewFile& DrawNewName(NewFile& made, const std::filesystem::path& start) {
  // A name taken is drawn again; a few hundred draws all taken is no chance but a folder that refuses.
  for (int draw = 0; draw < 256; ++draw) {
    made.name = start.filename().string() + "-" + RandomPart();
    made.descriptor = OpenNewIn(made.folder->get(), made.name);
    if (made.descriptor >= 0) {
      if (!HeldAsMade(made)) continue;
      made.path = start.parent_path() / made.name;
      return made;
    }
    made.error = errno;
    if (made.error != EEXIST) break;
  }
  made.name.clear();
  made.path.clear();
  return made;
}

}  // namespace

bool RenameMadeFile(const NewFile& made, const std::string& target_name) {
  // The new file keeps the mode and group of the one it replaces, whatever this user's umask.
  KeepReplacedRights(made.folder->get(), made.name, made.folder->get(), target_name);
  return ::renameat(made.folder->get(), made.name.c_str(), made.folder->get(), target_name.c_str()) == 0;
}

void RemoveMadeFile(const NewFile& made) {
  if (made.folder && !made.name.empty()) ::unlinkat(made.folder->get(), made.name.c_str(), 0);
}

NewFile MakeNewSibling(const std::filesystem::path& target, std::string_view tag) {
  NewFile made;
  std::string target_name;
  made.folder = FolderOf(target, target_name, made.error);
  if (!made.folder) return made;
  // What a stopped process left under a name of this kind is taken away by the next that makes one.
  RemoveStoppedProcessEntriesAt(made.folder->get(), target.filename().string() + std::string(tag));
  return DrawNewName(made, ProcessSibling(target, tag));
}

NewFile MakeNewSiblingAt(int folder, const std::string& target_name, std::string_view tag) {
  NewFile made;
  made.folder = std::make_shared<const Descriptor>(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (!*made.folder) {
    made.error = errno;
    return made;
  }
  RemoveStoppedProcessEntriesAt(made.folder->get(), target_name + std::string(tag));
  return DrawNewName(made, ProcessSibling(target_name, tag));
}

bool WriteNewFileAt(int folder, const std::string& name, std::string_view bytes) {
  const Descriptor made(OpenNewIn(folder, name));
  if (!made) return false;
  // The file, then its name in the folder, on the disk.
  const Descriptor synced(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (WriteAll(made.get(), bytes) && ::fsync(made.get()) == 0 && synced && ::fsync(synced.get()) == 0) return true;
  const int error = errno;
  ::unlinkat(folder, name.c_str(), 0);
  errno = error;
  return false;
}

NewFile MakeNewFile(const std::filesystem::path& path) {
  NewFile made;
  made.path = path;
  made.folder = FolderOf(path, made.name, made.error);
  if (!made.folder) return made;
  made.descriptor = OpenNewIn(made.folder->get(), made.name);
  if (made.descriptor < 0) made.error = errno;
  return made;
}

int CopyContent(int from, int into) {
  std::string buffer(1 << 20, '\0');
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    if (!WriteAll(into, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) return errno;
  }
}

bool CopyFileAnew(const std::filesystem::path& source, const std::filesystem::path& target) {
  const int from = OpenFile(source, O_RDONLY);
  if (from < 0) return false;
  NewFile made;
  try {
    made = MakeNewSibling(target, ".tmp");
  } catch (...) {
    ::close(from);
    throw;
  }
  if (made.descriptor < 0) {
    ::close(from);
    errno = made.error;
    return false;
  }
  int error = CopyContent(from, made.descriptor);
  struct stat source_status {};
  if (error == 0 && ::fstat(from, &source_status) == 0) {
    const struct timespec times[2] = {source_status.st_atim, source_status.st_mtim};
    ::futimens(made.descriptor, times);
  }
  ::close(from);
  if (::close(made.descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && !RenameMadeFile(made, target.filename().string())) error = errno;
  if (error == 0) return true;
  RemoveMadeFile(made);
  errno = error;
  return false;
}

bool MakeTemporarySibling(const std::filesystem::path& target, NewFile& made,
                          std::optional<StopCleanup>& remove_on_stop) {
  const StopsHeld held;
  made = MakeNewSibling(target, ".tmp");
  if (made.descriptor < 0) {
    errno = made.error;
    return false;
  }
  remove_on_stop.emplace([made] { RemoveMadeFile(made); });
  return true;
}

bool WriteStreamDurably(const std::filesystem::path& target, const std::function<void(std::ostream&)>& write) {
  // A stop part-way leaves no temporary file behind (a large sample's is tens of megabytes).
  std::optional<StopCleanup> remove_on_stop;
  NewFile made;
  if (!MakeTemporarySibling(target, made, remove_on_stop)) return false;
  int error = 0;
  {
    __gnu_cxx::stdio_filebuf<char> buffer(made.descriptor, std::ios::out | std::ios::binary);
    std::ostream out(&buffer);
    errno = 0;
    write(out);
    out.flush();
    if (!out) error = errno != 0 ? errno : EIO;
    if (error == 0 && ::fsync(made.descriptor) != 0) error = errno;
    if (buffer.close() == nullptr && error == 0) error = errno != 0 ? errno : EIO;
  }
  if (error == 0 && !RenameMadeFile(made, target.filename().string())) error = errno;
  if (error == 0) return true;
  RemoveMadeFile(made);
  errno = error;
  return false;
}

bool GiveMadeFolderMode(const std::filesystem::path& folder) {
  // Opened once, never through a link at its name, and changed through what was opened.
  Descriptor opened;
  try {
    opened = OpenFolderNoFollow(folder);
  } catch (const OpenRefused&) {
    errno = EPERM;
    return false;
  }
  struct stat status {};
  if (!opened || ::fstat(opened.get(), &status) != 0) return false;
  if (::fchmod(opened.get(), (status.st_mode & S_ISGID) | UsualFolderMode()) != 0) return false;
  // And what a folder its group may write gives a folder made in it.
  if (const WalkedName walked = WalkToFolderOf(folder)) GiveMadeEntryShare(walked.folder.get(), walked.name);
  return true;
}

namespace {

// Gives the entry `name` of the open folder `at` what it would have got had it been made in a folder
// whose status is `folder`: where that folder has the set-group-ID bit set, the entry takes the
// folder's group and, a folder, that bit; elsewhere it keeps what it has. A folder's entries are then
// given the same, each through the folder as opened (no link followed). `shown` is the entry's path,
// for the caller. The entry that could not be read or changed (errno set), else empty.
std::filesystem::path GiveAsMadeAt(int at, const std::string& name, const struct stat& folder,
                                   const std::filesystem::path& shown) {
  struct stat status {};
  if (::fstatat(at, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return shown;
  if ((folder.st_mode & S_ISGID) && status.st_gid != folder.st_gid &&
      ::fchownat(at, name.c_str(), static_cast<uid_t>(-1), folder.st_gid, AT_SYMLINK_NOFOLLOW) != 0)
    return shown;
  // A file is data: no execute, set-ID or sticky bit the tool gave it stays (in the private folder it
  // was made in, nobody else can put another entry at its name).
  if (S_ISREG(status.st_mode) && (status.st_mode & 07111) && ::fchmodat(at, name.c_str(), status.st_mode & 0666, 0) != 0)
    return shown;
  // The group's rights where the folder gives them to what is made in it.
  GiveMadeEntryShare(at, name, &folder);
  if (!S_ISDIR(status.st_mode)) return {};
  const Descriptor inside(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!inside) return shown;
  // The change of group may clear the bit: it is set whatever the folder had.
  struct stat now {};
  if (::fstat(inside.get(), &now) != 0) return shown;
  if ((folder.st_mode & S_ISGID) && ::fchmod(inside.get(), (now.st_mode & 07777) | S_ISGID) != 0) return shown;
  if (::fstat(inside.get(), &now) != 0) return shown;
  std::vector<std::string> names;
  if (!FolderEntryNames(inside.get(), names)) return shown;
  for (const std::string& entry : names)
    if (std::filesystem::path failed = GiveAsMadeAt(inside.get(), entry, now, shown / entry); !failed.empty())
      return failed;
  return {};
}

}  // namespace

std::filesystem::path GiveMadeTreeGroup(const std::filesystem::path& made, const std::filesystem::path& place) {
  // `place` only gives its status; `made` is walked to by the opener and changed through its folder.
  const WalkedName walked = WalkToFolderOf(made);
  if (walked.refused) {
    errno = EPERM;
    return made;
  }
  if (!walked) {
    errno = walked.error;
    return made;
  }
  Descriptor place_folder;
  try {
    place_folder = OpenFolder(place);
  } catch (const OpenRefused&) {
    errno = EPERM;
    return made;
  }
  struct stat folder {};
  if (!place_folder || ::fstat(place_folder.get(), &folder) != 0) return made;
  return GiveAsMadeAt(walked.folder.get(), walked.name, folder, made);
}

unsigned MadeFileMode() { return UsualFolderMode() & 0666; }

}  // namespace platform
