/*
 * Opens files and folders by walking the path one part at a time, following a link only when the
 * effective user, root or the program folder's owner owns it. WalkToName ends with the last part's
 * folder held open and the name in it; OpenName opens that name relative to the folder, checks its
 * kind before and after, and walks again when a link appeared there meanwhile. A refusal carries a
 * text, other failures an errno. The program folder's owner is process-wide state, so
 * SetProgramFolder must run before walks that depend on it.
 */
#include "platform/name_opener.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/change_rights.h"
#include "platform/db/rules_measurement.h"
#include "platform/paths.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The kernel's own path lookup gives up after the same number of links.
constexpr int kMostLinks = 40;
// How often a name is walked again when a link took its place between the walk and the open.
constexpr int kMostWalks = 8;

// The program folder's owner, or -1 when it is not known.
std::atomic<long long> program_folder_owner{-1};

// "/a/b/" gives "a" and "b": the empty part after a trailing slash is dropped. ".." stays a part,
// because after a link it can only be resolved from the folder actually reached.
std::deque<std::string> PartsOf(const fs::path& path) {
  std::deque<std::string> parts;
  for (const fs::path& part : path.relative_path())
    if (!part.empty()) parts.push_back(part.string());
  return parts;
}

// O_PATH is enough for a starting point of lookups and needs no read permission on the folder.
Descriptor OpenStart(bool absolute) {
  return Descriptor(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

WalkedName Stopped(int error) {
  WalkedName walked;
  walked.error = error;
  return walked;
}

// A link of /proc that stands for what a process has open with no path ("pipe:[N]", "socket:[N]",
// "anon_inode:[eventfd]"): its text is no path to walk.
bool NamesKernelObject(int folder, const std::string& target) {
  // All of these must hold, so an ordinary relative link named "a:b" outside /proc is still
  // walked, and so is a /proc link whose text is an absolute path.
  struct statfs system {};
  return !target.empty() && target.front() != '/' && target.find(':') != std::string::npos &&
         ::fstatfs(folder, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

// A link as met on a walk: the same link met twice leads back to itself.
struct MetLink {
  // Inode numbers repeat across file systems, so only the pair identifies a link.
  dev_t device;
  ino_t inode;
  bool operator==(const MetLink&) const = default;
};

WalkedName Reached(Descriptor folder, std::string name, fs::path shown) {
  WalkedName walked;
  walked.folder = std::move(folder);
  walked.name = std::move(name);
  walked.shown = std::move(shown);
  return walked;
}

}  // namespace

// Closes the descriptor held so far before taking the other's; without the self check a self-move
// would close the one it is to keep.
Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = other.release();
  }
  return *this;
}

Descriptor::~Descriptor() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

// Leaves -1 behind, so the destructor closes nothing and the caller owns the descriptor.
int Descriptor::release() { return std::exchange(descriptor_, -1); }

// stat follows links, so the owner recorded is that of the folder itself. An empty or unreadable
// folder resets the owner to unknown instead of keeping an earlier one.
void SetProgramFolder(const fs::path& folder) {
  struct stat status {};
  if (folder.empty() || ::stat(folder.c_str(), &status) != 0) {
    program_folder_owner = -1;
    return;
  }
  program_folder_owner = static_cast<long long>(status.st_uid);
}

// The unsigned uid is widened before the comparison, so the -1 of an unknown owner equals no uid:
// even the highest 32-bit one becomes 4294967295.
bool FollowsLinkOf(uid_t owner) {
  return owner == ::geteuid() || owner == 0 || static_cast<long long>(owner) == program_folder_owner.load();
}

std::string RefusedLink::Text() const {
  return PathText(link) + " is a link of user " + UserName(owner) + " (to " + target + ")";
}

std::string RefusedLink::Refusal() const {
  return Text() + ": a link another user made is never followed" + WhoMayRemove(link, owner);
}

// Returns a clause to append to a message, empty when the entry is the user's own.
std::string WhoMayRemove(const fs::path& entry, uid_t owner) {
  if (owner == ::geteuid()) return {};
  if (MayRemoveEntry(entry, owner)) return "; this user may remove it, as its folder allows";
  return "; only its owner " + UserName(owner) + " or the administrator may remove it: ask them to";
}

// A folder that cannot be opened or examined counts as "no". AT_EACCESS tests the effective user,
// the one the removal would run as, and removing an entry takes both write and search permission
// on its folder.
bool MayRemoveEntry(const fs::path& entry, uid_t owner) {
  // The folder decides: one this user may write lets it remove the entry, unless its sticky bit keeps
  // that to the entry's owner, the folder's and the administrator.
  const fs::path folder = entry.has_parent_path() ? entry.parent_path() : fs::path(".");
  const OpenedName opened = OpenName(folder, O_RDONLY | O_DIRECTORY, 0, Expect::kFolder);
  struct stat status {};
  if (!opened || ::fstat(opened.descriptor.get(), &status) != 0 ||
      ::faccessat(opened.descriptor.get(), ".", W_OK | X_OK, AT_EACCESS) != 0)
    return false;
  const uid_t user = ::geteuid();
  // In a folder of mode 1777 owned by root, user 1000 may remove its own entries but not those of
  // user 1001.
  return (status.st_mode & S_ISVTX) == 0 || user == 0 || owner == user || status.st_uid == user;
}

std::string KindOfEntry(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISREG(mode) || S_ISLNK(mode)) return {};
  return "a special file";  // what the kernel shows of an object that has no file type
}

// The last part is looked at but not opened; the caller opens it by name within the returned
// folder. A missing last part counts as reached, so a create can follow, also through a link whose
// target does not exist yet: the file is then made where the link points.
WalkedName WalkToName(const fs::path& path) {
  if (path.empty()) return Stopped(ENOENT);
  std::deque<std::string> rest = PartsOf(path);
  Descriptor at = OpenStart(path.is_absolute());
  if (!at) return Stopped(errno);
  fs::path walked = path.is_absolute() ? fs::path("/") : fs::path();
  int links = 0;
  int again = 0;
  std::vector<MetLink> met;
  while (!rest.empty()) {
    std::string part = std::move(rest.front());
    rest.pop_front();
    const bool last = rest.empty();
    // A "." in the middle changes nothing; as the last part it is kept as the name to open.
    if (part == "." && !last) continue;
    struct stat status {};
    if (::fstatat(at.get(), part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (last && errno == ENOENT) return Reached(std::move(at), part, walked / part);
      WalkedName stopped = Stopped(errno);
      stopped.stopped_at = walked;
      return stopped;
    }
    if (S_ISLNK(status.st_mode)) {
      // The link itself, opened so that its owner and its text are of one and the same link.
      const Descriptor link(::openat(at.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      struct stat own {};
      if (!link || ::fstat(link.get(), &own) != 0) return Stopped(errno);
      std::vector<char> text(PATH_MAX + 1);
      // The empty path makes readlinkat read the link the descriptor holds, whatever stands at the
      // name by now.
      const ssize_t length = ::readlinkat(link.get(), "", text.data(), text.size());
      if (length < 0) return Stopped(errno);
      const std::string target(text.data(), static_cast<std::size_t>(length));
      if (!S_ISLNK(own.st_mode)) {  // replaced meanwhile: looked at again
        if (++again > kMostWalks) return Stopped(ELOOP);
        rest.push_front(part);
        continue;
      }
      // Checked before the target takes any part in the walk, so a refused link leads nowhere.
      if (!FollowsLinkOf(own.st_uid)) {
        WalkedName refused = Stopped(EPERM);
        refused.refused = RefusedLink{walked / part, own.st_uid, target};
        return refused;
      }
      const MetLink this_link{own.st_dev, own.st_ino};
      const bool met_before = std::find(met.begin(), met.end(), this_link) != met.end();
      // The 41st link stops the walk. Meeting a link twice is not an error in itself, since a path
      // may pass one twice; it only tells a loop from a long chain once the limit is hit.
      if (++links > kMostLinks) {
        WalkedName stopped = Stopped(ELOOP);
        stopped.link_loop = met_before;
        return stopped;
      }
      met.push_back(this_link);
      if (NamesKernelObject(at.get(), target)) {
        if (!rest.empty()) return Stopped(ENOTDIR);
        WalkedName reached = Reached(std::move(at), part, walked / part);
        reached.kernel_object = true;
        return reached;
      }
      const fs::path to(target);
      std::deque<std::string> inner = PartsOf(to);
      if (inner.empty() && !to.is_absolute()) return Stopped(ENOENT);
      // The target's parts go before what is left: with "l" a link to "x/y", the path "a/l/c" has
      // "x", "y", "c" still to walk, from folder "a", where the link lies.
      rest.insert(rest.begin(), inner.begin(), inner.end());
      // An absolute target starts again at the root. If it is "/" itself and nothing follows, no
      // part is left and the folder is reached as ".".
      if (to.is_absolute()) {
        at = OpenStart(true);
        if (!at) return Stopped(errno);
        walked = "/";
      }
      if (rest.empty()) return Reached(std::move(at), ".", walked);
      continue;
    }
    if (last) return Reached(std::move(at), part, walked / part);
    // Later parts are looked up from this descriptor, so renaming a folder already passed cannot
    // redirect the walk.
    Descriptor next(::openat(at.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
    if (!next) {
      // The part was no link when looked at. If it is one now, it goes back to the front to be
      // handled as a link; otherwise it is no folder, and errno is set anew because the fstatat
      // may have changed it.
      if ((errno == ELOOP || errno == ENOTDIR) && ++again <= kMostWalks) {
        struct stat now {};
        if (::fstatat(at.get(), part.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(now.st_mode)) {
          rest.push_front(part);
          continue;
        }
        errno = ENOTDIR;
      }
      return Stopped(errno);
    }
    at = std::move(next);
    walked = part == ".." ? walked.parent_path() : walked / part;
  }
  // Only a path without parts, such as "/", ends here; a last part returns inside the loop.
  return Reached(std::move(at), ".", walked);
}

// Links on the way to the folder are followed, but the last name is not looked at, so a link there
// is left for the caller to judge.
WalkedName WalkToFolderOf(const fs::path& path) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  WalkedName walked = WalkToName(folder);
  if (!walked) return walked;
  // The walk stops at the folder's own parent, so one more open is needed to enter it.
  Descriptor inside(::openat(walked.folder.get(), walked.name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
  if (!inside) return Stopped(errno);
  walked.folder = std::move(inside);
  walked.shown /= path.filename();
  walked.name = path.filename().string();
  return walked;
}

// A path that fails for another reason, such as a missing folder, gives no value either.
std::optional<RefusedLink> FirstRefusedLink(const fs::path& path) { return WalkToName(path).refused; }

namespace {

// Devices, FIFOs, sockets and links never pass, whatever is expected.
bool Allows(Expect expect, mode_t mode) {
  if (S_ISREG(mode)) return expect != Expect::kFolder;
  if (S_ISDIR(mode)) return expect != Expect::kFile;
  return false;
}

std::string KindRefusal(const fs::path& shown, const struct stat& status, Expect expect) {
  const mode_t mode = status.st_mode;
  if (expect == Expect::kFolder) return PathText(shown) + " is " + (S_ISREG(mode) ? std::string("a file") : KindOfEntry(mode)) + ", not a folder";
  return PathText(shown) + " is " + KindOfEntry(mode) + ", not a file: it is never opened as one" +
         WhoMayRemove(shown, status.st_uid);
}

}  // namespace

OpenedName OpenName(const fs::path& path, int flags, mode_t mode, Expect expect) {
  // When this holds, none of the walking and checking below takes place.
  if (db::measure::SharingRulesTakenOut()) return db::measure::OpenWithoutRules(path, flags, mode, expect);
  OpenedName opened;
  for (int walk = 0; walk < kMostWalks; ++walk) {
    // Asked not to follow a link at the name: only the folder is walked, and a link there is ELOOP.
    const bool keep_last_link = (flags & O_NOFOLLOW) != 0;
    WalkedName walked = keep_last_link ? WalkToFolderOf(path) : WalkToName(path);
    opened.shown = walked.shown.empty() ? path : walked.shown;
    if (walked.refused) {
      opened.refusal = walked.refused->Refusal();
      opened.error = EPERM;
      return opened;
    }
    if (!walked) {
      opened.error = walked.error;
      return opened;
    }
    const int folder = walked.folder.get();
    const char* name = walked.name.c_str();
    // What a process has open with no path (a pipe, a socket) is never a file.
    if (walked.kernel_object) {
      struct stat status {};
      // Without AT_SYMLINK_NOFOLLOW this follows the /proc link, so the kind reported is that of
      // the pipe or socket behind it.
      if (::fstatat(folder, name, &status, 0) != 0) {
        opened.error = errno;
        return opened;
      }
      opened.refusal = KindRefusal(opened.shown, status, expect);
      opened.error = EINVAL;
      return opened;
    }
    // Looked at before the open: a device or a FIFO may act or wait on the open itself.
    struct stat before {};
    // A failure here is not final: the name may be missing and about to be created, so the open
    // decides.
    if (::fstatat(folder, name, &before, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISLNK(before.st_mode)) {
        if (!keep_last_link) continue;  // put there since the walk
        opened.error = ELOOP;
        return opened;
      }
      if (!Allows(expect, before.st_mode)) {
        opened.refusal = KindRefusal(opened.shown, before, expect);
        opened.error = S_ISDIR(before.st_mode) ? EISDIR : EINVAL;
        return opened;
      }
    }
    // These flags cover a swap after the look above: a link is not followed, a FIFO does not block
    // the open, and a terminal does not become the controlling one.
    const int extra = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (expect == Expect::kFolder ? O_DIRECTORY : 0);
    Descriptor descriptor(::openat(folder, name, flags | extra, mode));
    if (!descriptor) {
      // Saved first, because the fstatat below may overwrite errno.
      const int error = errno;
      struct stat now {};
      const bool seen = ::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0;
      if (seen && S_ISLNK(now.st_mode) && !keep_last_link) continue;
      if (seen && !Allows(expect, now.st_mode)) {
        opened.refusal = KindRefusal(opened.shown, now, expect);
        opened.error = S_ISDIR(now.st_mode) ? EISDIR : EINVAL;
        return opened;
      }
      opened.error = error;
      return opened;
    }
    // The name may have changed hands between look and open; fstat tells the kind of what was
    // really opened.
    struct stat after {};
    if (::fstat(descriptor.get(), &after) != 0) {
      opened.error = errno;
      return opened;
    }
    if (!Allows(expect, after.st_mode)) {
      opened.refusal = KindRefusal(opened.shown, after, expect);
      opened.error = S_ISDIR(after.st_mode) ? EISDIR : EINVAL;
      return opened;
    }
    // O_NONBLOCK was added for the open alone, so it is cleared again unless the caller asked for
    // it.
    if (!(flags & O_NONBLOCK)) {
      const int status = ::fcntl(descriptor.get(), F_GETFL);
      if (status != -1) ::fcntl(descriptor.get(), F_SETFL, status & ~O_NONBLOCK);
    }
    opened.descriptor = std::move(descriptor);
    opened.error = 0;
    return opened;
  }
  opened.error = ELOOP;
  return opened;
}

// A refusal also sets an error, so it is tested first and thrown; other failures return -1 with
// errno, as open does. On success the caller must close the descriptor.
int OpenFile(const fs::path& path, int flags, mode_t mode) {
  OpenedName opened = OpenName(path, flags, mode, Expect::kFile);
  if (!opened.refusal.empty()) throw OpenRefused(opened.refusal);
  if (!opened) {
    errno = opened.error;
    return -1;
  }
  return opened.descriptor.release();
}

// On a failure that is not a refusal the descriptor comes back empty, with the reason in errno.
Descriptor OpenFolder(const fs::path& path) {
  OpenedName opened = OpenName(path, O_RDONLY, 0, Expect::kFolder);
  if (!opened.refusal.empty()) throw OpenRefused(opened.refusal);
  if (!opened) errno = opened.error;
  return std::move(opened.descriptor);
}

// Reads from the current offset in pieces of 16384 bytes: 40000 bytes arrive from a regular file
// as 16384, 16384 and 7232, and a read of 0 ends the loop. A read interrupted by a signal is
// repeated.
std::string ReadToEnd(int descriptor) {
  std::string text;
  char buffer[1 << 14];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// Unlike OpenFile it does not throw on a refusal: a name that cannot be opened reads as empty
// text, the same as an empty file.
std::string ReadWholeFile(const fs::path& path) {
  const OpenedName opened = OpenName(path, O_RDONLY);
  return opened ? ReadToEnd(opened.descriptor.get()) : std::string();
}

}  // namespace platform
