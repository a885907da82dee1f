#include "platform/db/pinned_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/change_rights.h"

namespace platform::db {

namespace {

struct Pin {
  Descriptor folder;  // the folder the name stands in
  dev_t folder_device = 0;
  ino_t folder_inode = 0;
  std::string name;
  Descriptor file;
  std::filesystem::path shown;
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

// The file held as `file` opened anew with `flags` (what is made or followed left out): through the
// process's own entry for it in /proc/self/fd, which stands for the file itself, never through its
// name. The file's own rights decide the access, as they do for an open by name.
int OpenAgain(const Descriptor& file, int flags) {
  const std::string entry = "/proc/self/fd/" + std::to_string(file.get());
  const int opened = ::open(entry.c_str(), (flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW | O_TRUNC)) | O_CLOEXEC);
  if (opened < 0 || opened > 2) return opened;
  // SQLite never uses 0, 1 or 2 for a database.
  const int moved = DuplicateOf(opened);
  ::close(opened);
  return moved;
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
  const std::lock_guard lock(pins_mutex);
  for (const Pin& pin : Pins())
    if (std::string taken = TakenText(pin); !taken.empty()) return taken;
  return "";
}

void PinFile(const Descriptor& folder, const std::string& name, Descriptor file, const std::filesystem::path& shown) {
  struct stat folder_status {};
  if (!file || ::fstat(folder.get(), &folder_status) != 0) return;
  Pin pin{Descriptor(DuplicateOf(folder.get())), folder_status.st_dev, folder_status.st_ino, name, std::move(file),
          shown};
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
  return OpenAgain(pin->file, flags);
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
