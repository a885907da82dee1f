#include "platform/db/pinned_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/shared_folders/change_rights.h"

namespace platform::db {

namespace {

struct Pin {
  Descriptor folder;  // the folder the name stands in
  dev_t folder_device = 0;
  ino_t folder_inode = 0;
  std::string name;
  Descriptor file;
  std::filesystem::path shown;
  int write_error = EACCES;  // why the file is not held for writing, when it is not (ForReadingAndWriting)
};

std::mutex pins_mutex;
int scopes = 0;                      // PinnedFiles scopes open
std::atomic<bool> any_pinned{false};  // read by every database open without the lock
std::vector<Pin>& Pins() {
  static auto* pins = new std::vector<Pin>;
  return *pins;
}

// A descriptor of its own (never 0, 1 or 2, which SQLite will not use for a database).
int DuplicateOf(int descriptor) { return ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3); }

// The file held as `file` for an open with `flags` (what is made or followed does not matter: the file
// is there): a descriptor of its own of the same open file, never the name looked up again. SQLite
// reads and writes at offsets (pread, pwrite), so the offset the two share is no matter; its locks are
// the process's on the file, whichever descriptor takes them. Where the file was held for less than
// the open asks (for reading only, and writing is asked), the error of its open for writing, as an open
// by name would fail (EACCES where its rights refuse it: SQLite then opens it for reading only).
int OpenAgain(const Pin& pin, int flags) {
  const int held = ::fcntl(pin.file.get(), F_GETFL);
  if (held < 0) return -1;
  const int wanted = flags & O_ACCMODE, has = held & O_ACCMODE;
  if (wanted != has && has != O_RDWR) {
    errno = pin.write_error;
    return -1;
  }
  return DuplicateOf(pin.file.get());
}

// The file open as `file` for reading and writing where it is open for less: the name opened again, and
// taken only when it still holds that very file (device and inode); else `file` as it is, and in
// `write_error` why not.
Descriptor ForReadingAndWriting(Descriptor file, const Descriptor& folder, const std::string& name, int& write_error) {
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDWR) return file;
  Descriptor again(::openat(folder.get(), name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!again) write_error = errno;
  struct stat held {}, opened {};
  if (!again || ::fstat(file.get(), &held) != 0 || ::fstat(again.get(), &opened) != 0 ||
      held.st_dev != opened.st_dev || held.st_ino != opened.st_ino)
    return file;
  ::fcntl(again.get(), F_SETFL, ::fcntl(again.get(), F_GETFL) & ~O_NONBLOCK);  // shared by every copy
  return again;
}

// "" while the pin's name holds its file; else what stands there now, for the command's failure.
std::string TakenText(const Pin& pin) {
  struct stat held {}, found {};
  if (::fstat(pin.file.get(), &held) != 0) return "";
  if (::fstatat(pin.folder.get(), pin.name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0)
    return pin.shown.string() + " was removed while this command wrote it: its work is not in the project";
  if (found.st_dev == held.st_dev && found.st_ino == held.st_ino) return "";
  const std::string what = S_ISREG(found.st_mode) ? "a file" : S_ISLNK(found.st_mode) ? "a link" : "an entry";
  return pin.shown.string() + " is now " + what + " of user " + UserName(found.st_uid) +
         ", put at the name of the database this command made: nothing of the command's work is in it; move it "
         "away and run the command again";
}

// The pin of the name `name` in the folder of that identity; nullptr when none. Called with pins_mutex
// held.
const Pin* PinAt(dev_t folder_device, ino_t folder_inode, const std::string& name) {
  for (const Pin& pin : Pins())
    if (pin.folder_device == folder_device && pin.folder_inode == folder_inode && pin.name == name) return &pin;
  return nullptr;
}

}  // namespace

PinnedFiles::PinnedFiles() {
  const std::lock_guard lock(pins_mutex);
  ++scopes;
}

PinnedFiles::~PinnedFiles() {
  std::vector<Pin> released;
  {
    const std::lock_guard lock(pins_mutex);
    if (--scopes > 0) return;
    released.swap(Pins());
    any_pinned = false;
  }
}

std::string PinnedFiles::NameTaken() {
  {
    const std::lock_guard lock(pins_mutex);
    for (const Pin& pin : Pins())
      if (std::string taken = TakenText(pin); !taken.empty()) return taken;
  }
  // The files stand in the folders the command held: those must still stand at their names too.
  return HeldFolders::NameTaken();
}

void PinFile(const Descriptor& folder, const std::string& name, Descriptor file, const std::filesystem::path& shown) {
  struct stat folder_status {};
  if (!file || ::fstat(folder.get(), &folder_status) != 0) return;
  int write_error = EACCES;
  file = ForReadingAndWriting(std::move(file), folder, name, write_error);
  Pin pin{Descriptor(DuplicateOf(folder.get())), folder_status.st_dev, folder_status.st_ino, name, std::move(file),
          shown, write_error};
  if (!pin.folder) return;
  std::vector<Pin> released;  // closed outside the lock
  const std::lock_guard lock(pins_mutex);
  if (scopes == 0) {
    released.push_back(std::move(pin));
    return;
  }
  for (Pin& held : Pins())
    if (held.folder_device == pin.folder_device && held.folder_inode == pin.folder_inode && held.name == pin.name) {
      released.push_back(std::exchange(held, std::move(pin)));
      return;
    }
  Pins().push_back(std::move(pin));
  any_pinned = true;
}

namespace detail {

int PinnedDescriptor(const char* path, int flags, bool& held) {
  held = false;
  if (!any_pinned || path == nullptr) return -1;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
  if (!FolderIdentityOf(path, device, inode, name)) return -1;
  const std::lock_guard lock(pins_mutex);
  const Pin* pin = PinAt(device, inode, name);
  if (!pin) return -1;
  held = true;
  return OpenAgain(*pin, flags);
}

bool PinnedStatus(const char* path, struct stat* status) {
  if (!any_pinned || path == nullptr) return false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
  if (!FolderIdentityOf(path, device, inode, name)) return false;
  const std::lock_guard lock(pins_mutex);
  const Pin* pin = PinAt(device, inode, name);
  return pin && ::fstat(pin->file.get(), status) == 0;
}

}  // namespace detail

}  // namespace platform::db
