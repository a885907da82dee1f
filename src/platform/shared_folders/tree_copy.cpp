#include "platform/shared_folders/tree_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/side_files.h"
#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/new_files.h"
#include "platform/shared_folders/paths.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// One walk of a tree: with `write`, each entry copied into the folder made for it; without, only walked,
// to find what would stop the copy.
class TreeWalk {
 public:
  explicit TreeWalk(bool write) : write_(write) {}

  // The open folder `source` (shown as `shown`, its status `status`) copied as the new folder `name` of
  // the open folder `into`.
  bool Folder(int source, const fs::path& shown, const struct stat& status, int into,
              const std::string& name) {
    const std::pair<dev_t, ino_t> identity{status.st_dev, status.st_ino};
    if (std::find(within_.begin(), within_.end(), identity) != within_.end()) return Fail(shown, ELOOP);
    Descriptor made;
    if (write_) {
      // The owner's only until it is filled: nobody else can put a name in it meanwhile.
      if (::mkdirat(into, name.c_str(), 0700) != 0) return Fail(shown, errno);
      made = Descriptor(::openat(into, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!made) return Fail(shown, errno);
    }
    std::vector<std::string> names;
    if (!FolderEntryNames(source, names)) return Fail(shown, errno);
    within_.push_back(identity);
    for (const std::string& entry : names)
      if (!Entry(source, shown / entry, entry, made.get())) return false;
    within_.pop_back();
    if (write_ && ::fchmod(made.get(), status.st_mode & 07777) != 0) return Fail(shown, errno);
    return true;
  }

  TreeCopy result;
  std::optional<RefusedLink> refused;
  std::optional<UnreadableEntry> unreadable;  // a look only: the first file this user may not read
  std::vector<FollowedLink> followed;

 private:
  bool Entry(int source, const fs::path& shown, const std::string& name, int into) {
    struct stat status {};
    if (::fstatat(source, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return Fail(shown, errno);
    if (S_ISLNK(status.st_mode)) return Link(source, shown, name, status, into);
    if (S_ISDIR(status.st_mode)) {
      const Descriptor folder(
          ::openat(source, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!folder) return Fail(shown, errno);
      return Folder(folder.get(), shown, status, into, name);
    }
    if (!S_ISREG(status.st_mode)) return NoCopy(shown, status);
    if (!write_) {
      // A file this user may not read would stop the copy part-way: the first is kept, and the look
      // goes on for what it refuses.
      if (!unreadable && ::faccessat(source, name.c_str(), R_OK, AT_EACCESS) != 0)
        unreadable = UnreadableEntry{shown, errno, status.st_uid, status.st_mode};
      return JournalUsed(source, name, shown, status);
    }
    const Descriptor file(
        ::openat(source, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file) return Fail(shown, errno);
    // Looked at again once open: what was opened is what was looked at.
    if (::fstat(file.get(), &status) != 0) return Fail(shown, errno);
    if (!S_ISREG(status.st_mode)) return NoCopy(shown, status);
    return JournalUsed(source, name, shown, status) && File(file.get(), shown, status, into, name);
  }

  // A link the opener follows is copied as what it leads to; another user's stops the walk.
  bool Link(int source, const fs::path& shown, const std::string& name, const struct stat& status, int into) {
    const std::string text = LinkTargetAt(source, name);
    if (!FollowsLinkOf(status.st_uid)) {
      refused = RefusedLink{shown, status.st_uid, text};
      return Refuse(shown, refused->Refusal());
    }
    OpenedName reached = OpenName(shown, O_RDONLY, 0, Expect::kFileOrFolder);
    if (!reached) {
      if (!reached.refusal.empty()) {
        refused = FirstRefusedLink(shown);
        return Refuse(shown, reached.refusal);
      }
      // A link that leads nowhere this user can reach (nothing there, a loop, a folder it may not enter)
      // holds no content to copy: it is made again, this user's own, for its reader to meet.
      if (write_ && ::symlinkat(text.c_str(), into, name.c_str()) != 0) return Fail(shown, errno);
      return true;
    }
    struct stat led_to {};
    if (::fstat(reached.descriptor.get(), &led_to) != 0) return Fail(shown, errno);
    followed.push_back({shown, text, S_ISDIR(led_to.st_mode)});
    if (S_ISDIR(led_to.st_mode)) return Folder(reached.descriptor.get(), shown, led_to, into, name);
    if (!JournalUsed(source, name, shown, led_to)) return false;
    return !write_ || File(reached.descriptor.get(), shown, led_to, into, name);
  }

  // A journal is copied only where the data layer would use it with the database beside it
  // (platform/db/side_files.h): in the copy it would be this user's own, and rolled into the database
  // copied, or into one made at its name later where none stands beside it. One that it would not use
  // stops the copy, named.
  bool JournalUsed(int source, const std::string& name, const fs::path& shown, const struct stat& status) {
    if (!db::IsSideFileName(name)) return true;
    std::optional<std::string> refusal = db::SideFileRefusalAt(source, name, PathText(shown), status);
    return !refusal || Refuse(shown, std::move(*refusal));
  }

  bool File(int source, const fs::path& shown, const struct stat& status, int into, const std::string& name) {
    const Descriptor copy(
        ::openat(into, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy) return Fail(shown, errno);
    if (const int error = CopyContent(source, copy.get()); error != 0) return Fail(shown, error);
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    // Its read and write bits only: what is copied is data, never made a program.
    if (::fchmod(copy.get(), status.st_mode & 0666) != 0 || ::futimens(copy.get(), times) != 0)
      return Fail(shown, errno);
    return true;
  }

  bool NoCopy(const fs::path& shown, const struct stat& status) {
    return Refuse(shown, EntryOfUserText(shown, status) + ", not a file or folder: it is never copied");
  }

  bool Fail(const fs::path& shown, int error) {
    result.error = error;
    result.failed = shown;
    return false;
  }

  bool Refuse(const fs::path& shown, std::string why) {
    result.refusal = std::move(why);
    result.failed = shown;
    return false;
  }

  bool write_;
  std::vector<std::pair<dev_t, ino_t>> within_;  // the folders the walk is in, to meet no loop
};

// The folder `from` opened for a walk, with its status; a refusal or failure kept in `walk`. A folder the
// command holds under that path (HeldFolders) is the one walked, wherever it stands now, as its lock
// takes it: what the command judged is what it copies, whatever another user put at its name since.
Descriptor OpenTop(const fs::path& from, TreeWalk& walk, struct stat& status) {
  OpenedName opened;
  opened.descriptor = OpenHeldFolder(from);
  if (!opened.descriptor) opened = OpenName(from, O_RDONLY, 0, Expect::kFolder);
  if (!opened) {
    walk.result.failed = from;
    walk.result.refusal = opened.refusal;
    walk.result.error = opened.refusal.empty() ? opened.error : 0;
    if (opened.error == EPERM) walk.refused = FirstRefusedLink(from);
    return {};
  }
  if (::fstat(opened.descriptor.get(), &status) != 0) {
    walk.result.failed = from;
    walk.result.error = errno;
    return {};
  }
  return std::move(opened.descriptor);
}

// The tree `folder` walked without a copy: what would stop a copy of it.
TreeWalk LookedAt(const fs::path& folder) {
  TreeWalk walk(false);
  struct stat status {};
  if (const Descriptor top = OpenTop(folder, walk, status)) walk.Folder(top.get(), folder, status, -1, {});
  return walk;
}

}  // namespace

TreeCopy CopyTreeInto(const fs::path& from, int into, const std::string& name) {
  // What the copy would refuse stops it before it makes anything.
  if (TreeWalk looked = LookedAt(from); !looked.result.refusal.empty()) return looked.result;
  TreeWalk walk(true);
  struct stat status {};
  if (const Descriptor top = OpenTop(from, walk, status)) walk.Folder(top.get(), from, status, into, name);
  walk.result.followed = std::move(walk.followed);
  return walk.result;
}

std::optional<RefusedLink> FirstRefusedLinkIn(const fs::path& folder) { return LookedAt(folder).refused; }

std::optional<std::string> FirstRefusalIn(const fs::path& folder) {
  TreeWalk walk = LookedAt(folder);
  if (walk.result.refusal.empty()) return std::nullopt;
  return std::move(walk.result.refusal);
}

std::vector<FollowedLink> LinksFollowedIn(const fs::path& folder) { return LookedAt(folder).followed; }

std::optional<UnreadableEntry> FirstUnreadableIn(const fs::path& folder) {
  TreeWalk walk = LookedAt(folder);
  // A folder it may not list or enter ends the look there, before any file after it.
  if (walk.result.error == EACCES || walk.result.error == EPERM) {
    struct stat status {};
    const bool known = ::fstatat(AT_FDCWD, walk.result.failed.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    return UnreadableEntry{walk.result.failed, walk.result.error, known ? status.st_uid : uid_t(-1),
                           known ? status.st_mode : mode_t(0)};
  }
  return walk.unreadable;
}

}  // namespace platform
