#include "platform/shared_folders/name_opener.h"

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
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/db/rules_measurement.h"
#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/entry_roles.h"
#include "platform/shared_folders/paths.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr int kMostLinks = 40;
// How often a name is walked again when a link took its place between the walk and the open.
constexpr int kMostWalks = 8;

// The program folder's owner, or -1 when it is not known.
std::atomic<long long> program_folder_owner{-1};

std::deque<std::string> PartsOf(const fs::path& path) {
  std::deque<std::string> parts;
  for (const fs::path& part : path.relative_path())
    if (!part.empty()) parts.push_back(part.string());
  return parts;
}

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
  struct statfs system {};
  return !target.empty() && target.front() != '/' && target.find(':') != std::string::npos &&
         ::fstatfs(folder, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

// A link as met on a walk: the same link met twice leads back to itself.
struct MetLink {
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

int Descriptor::release() { return std::exchange(descriptor_, -1); }

void SetProgramFolder(const fs::path& folder) {
  struct stat status {};
  if (folder.empty() || ::stat(folder.c_str(), &status) != 0) {
    program_folder_owner = -1;
    return;
  }
  program_folder_owner = static_cast<long long>(status.st_uid);
}

bool FollowsLinkOf(uid_t owner) {
  return owner == ::geteuid() || owner == 0 || static_cast<long long>(owner) == program_folder_owner.load();
}

std::string RefusedLink::Text() const {
  return PathText(link) + " is a link of user " + UserName(owner) + " (to " + target + ")";
}

namespace {

// The file `link` leads to, when this user may read it: its path as walked (links followed as the opener
// follows them); empty when it leads to no file this user may read.
fs::path ReadableFileLedTo(const RefusedLink& link) {
  fs::path to(link.target);
  if (to.empty()) return {};
  if (to.is_relative()) to = link.link.parent_path() / to;
  const OpenedName opened = OpenName(to, O_RDONLY);
  if (!opened) return {};
  return fs::absolute(opened.shown).lexically_normal();
}

}  // namespace

std::string RefusedLink::Refusal() const {
  const std::string refusal = Text() + ": a link another user made is never followed";
  // A link that stands for nothing the program knows, to a file this user may read: the user may name
  // that file itself.
  if (!RoleOfEntry(link))
    if (const fs::path file = ReadableFileLedTo(*this); !file.empty())
      return refusal + "; it leads to the file " + PathText(file) +
             ", which this user may read: give that file's own path instead";
  return refusal + WhoMayRemove(link, owner);
}

std::string WhoMayRemove(const fs::path& entry, uid_t owner) {
  if (owner == ::geteuid()) return {};
  // What another user's project or the program folder needs is changed by its owner, never removed by
  // whoever its folder lets.
  if (const std::optional<EntryRole> role = RoleOfEntry(entry); role && role->keeper != ::geteuid())
    return "; it stands for " + role->text + ": only its owner " + UserName(owner) +
           " or the administrator may change it: ask them to";
  return WhoMayRemoveIt(entry, owner);
}

std::string WhoMayRemoveIt(const fs::path& entry, uid_t owner) {
  if (owner == ::geteuid()) return {};
  if (MayRemoveEntry(entry, owner)) return "; this user may remove it, as its folder allows";
  return "; only its owner " + UserName(owner) + " or the administrator may remove it: ask them to";
}

namespace {

// How deep, and over how many entries, a folder's contents are judged before the folder is taken as one
// this user may not remove: a tree too large to look at whole is sent to its owner.
constexpr int kMostRemovalDepth = 32;
constexpr std::size_t kMostRemovalEntries = 100000;

// Whether the sticky bit of the folder of status `folder` lets this user remove an entry of `owner`'s
// in it: the entry's owner, the folder's and the administrator may.
bool StickyLets(const struct stat& folder, uid_t owner) {
  const uid_t user = ::geteuid();
  return (folder.st_mode & S_ISVTX) == 0 || user == 0 || owner == user || folder.st_uid == user;
}

// Whether this user may take away everything the open folder `folder` (of status `status`) holds: a
// folder that holds anything it may write and enter, or owns (and may open to itself); every entry in
// it the sticky bit lets it remove; every folder inside emptied the same way. Looked at through
// descriptors, never following a link; `looked` counts the entries met, for the bound.
bool MayEmptyFolder(int folder, const struct stat& status, int depth, std::size_t& looked) {
  std::vector<std::string> names;
  if (depth > kMostRemovalDepth || !FolderEntryNames(folder, names)) return false;
  if (names.empty()) return true;
  looked += names.size();
  if (looked > kMostRemovalEntries) return false;
  const uid_t user = ::geteuid();
  if (user != 0 && status.st_uid != user && ::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0) return false;
  for (const std::string& name : names) {
    struct stat own {};
    if (::fstatat(folder, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      return false;
    }
    if (!StickyLets(status, own.st_uid)) return false;
    if (!S_ISDIR(own.st_mode)) continue;
    const Descriptor inner(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!inner || !MayEmptyFolder(inner.get(), own, depth + 1, looked)) return false;
  }
  return true;
}

}  // namespace

bool MayRemoveEntry(const fs::path& entry, uid_t owner) {
  // The folder decides: one this user may write lets it remove the entry, unless its sticky bit keeps
  // that to the entry's owner, the folder's and the administrator.
  const fs::path folder = entry.has_parent_path() ? entry.parent_path() : fs::path(".");
  const OpenedName opened = OpenName(folder, O_RDONLY | O_DIRECTORY, 0, Expect::kFolder);
  struct stat status {};
  if (!opened || ::fstat(opened.descriptor.get(), &status) != 0 ||
      ::faccessat(opened.descriptor.get(), ".", W_OK | X_OK, AT_EACCESS) != 0 || !StickyLets(status, owner))
    return false;
  // A folder goes only with everything in it: what it holds decides too.
  struct stat own {};
  const std::string name = PathText(entry.filename());
  if (name.empty() || ::fstatat(opened.descriptor.get(), name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISDIR(own.st_mode))
    return true;
  const Descriptor inside(
      ::openat(opened.descriptor.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  std::size_t looked = 0;
  return inside && MayEmptyFolder(inside.get(), own, 0, looked);
}

std::string LinkTargetAt(int folder, const std::string& name) {
  std::string text(PATH_MAX, '\0');
  const ssize_t length = ::readlinkat(folder, name.c_str(), text.data(), text.size());
  text.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
  return text;
}

fs::path LinkTargetOf(const fs::path& path) {
  const WalkedName walked = WalkToFolderOf(path);
  return walked ? fs::path(LinkTargetAt(walked.folder.get(), walked.name)) : fs::path();
}

std::string KindOfEntry(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISLNK(mode)) return "a link";
  if (S_ISREG(mode)) return "a file";
  return "a special file";  // what the kernel shows of an object that has no file type
}

std::string EntryOfUserText(const fs::path& path, const struct stat& status) {
  return PathText(path) + " is " + KindOfEntry(status.st_mode) + " of user " + UserName(status.st_uid);
}

std::string EntryNowAtText(const fs::path& path) {
  const WalkedName walked = WalkToFolderOf(path);
  struct stat status {};
  if (!walked || ::fstatat(walked.folder.get(), walked.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
    return "nothing stands at " + PathText(path);
  return EntryOfUserText(path, status);
}

namespace {

// A folder or link as the kernel knows it.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const struct stat& status) { return {status.st_dev, status.st_ino}; }

// A folder held (HeldFolders): its descriptor (O_PATH), the texts it is found by (its path as given and
// as walked, "/a/b"), and every folder and link walked to reach it, itself last.
struct Held {
  int descriptor = -1;
  std::string given;
  std::string shown;
  fs::path shown_path;
  Identity identity;
  std::vector<Identity> way;
};

// Past this many, folders walked below a held one are walked as any other (a tree walked whole).
constexpr std::size_t kMostHeld = 512;

struct HeldRegistry {
  std::mutex mutex;
  int scopes = 0;
  std::list<Held> held;
  std::unordered_map<std::string, std::list<Held>::iterator> by_text;
  // Descriptors of folders let go while the scope lasts: a walk that began in one may still use it, so
  // they are closed only when the outermost scope ends.
  std::vector<int> let_go;
};

HeldRegistry& Registry() {
  static auto* registry = new HeldRegistry;  // walks may run while the process exits
  return *registry;
}

// Whether any folder is held: read by every walk without the lock.
std::atomic<bool> any_held{false};

// "/a/b" of the parts of an absolute path, "." left out.
std::string TextOf(const std::deque<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts)
    if (part != ".") text += "/" + part;
  return text.empty() ? "/" : text;
}

// Where a walk of an absolute path begins when a held folder holds it: the deepest held folder whose
// path (as given or walked) its first names spell, the last name excepted, and how many names that is.
struct HeldStart {
  int descriptor = -1;
  fs::path shown;
  std::string given;
  Identity identity;
  std::vector<Identity> way;
  std::size_t names = 0;
};

std::optional<HeldStart> FindHeldStart(const std::deque<std::string>& parts) {
  std::vector<std::string> prefixes;
  std::string text;
  for (std::size_t n = 0; n + 1 < parts.size(); ++n) {
    const std::string& part = parts[n];
    if (part == "." || part == "..") break;
    text += "/" + part;
    prefixes.push_back(text);
  }
  HeldRegistry& registry = Registry();
  const std::lock_guard lock(registry.mutex);
  for (std::size_t n = prefixes.size(); n > 0; --n) {
    const auto found = registry.by_text.find(prefixes[n - 1]);
    if (found == registry.by_text.end()) continue;
    const Held& held = *found->second;
    // The walk goes on from it as from the path it was found by: the names given, by the text given.
    return HeldStart{held.descriptor, held.shown_path, prefixes[n - 1], held.identity, held.way, n};
  }
  return std::nullopt;
}

// Takes `descriptor` (a folder just walked to) as held under `given` and `shown`, reached by `way`: its
// identity, the descriptor then the registry's; nullopt, the descriptor left to the caller, when not held.
std::optional<Identity> Hold(Descriptor& descriptor, const std::string& given, const fs::path& shown,
                             std::vector<Identity> way) {
  struct stat status {};
  if (::fstat(descriptor.get(), &status) != 0) return std::nullopt;
  const Identity identity = IdentityOf(status);
  if (way.empty() || !(way.back() == identity)) way.push_back(identity);
  std::deque<std::string> shown_parts;
  for (const fs::path& part : shown.relative_path())
    if (!part.empty()) shown_parts.push_back(part.string());
  const std::string shown_text = TextOf(shown_parts);
  HeldRegistry& registry = Registry();
  const std::lock_guard lock(registry.mutex);
  if (registry.scopes == 0 || registry.held.size() >= kMostHeld || registry.by_text.contains(given))
    return std::nullopt;
  registry.held.push_back(Held{descriptor.get(), given, shown_text, shown, identity, std::move(way)});
  const auto held = std::prev(registry.held.end());
  registry.by_text[given] = held;
  registry.by_text.try_emplace(shown_text, held);
  descriptor.release();
  any_held = true;
  return identity;
}

// Lets go of every held folder whose way passes `entry`. Called with the lock held.
void LetGoOf(HeldRegistry& registry, Identity entry) {
  for (auto held = registry.held.begin(); held != registry.held.end();) {
    if (std::find(held->way.begin(), held->way.end(), entry) == held->way.end()) {
      ++held;
      continue;
    }
    for (const std::string* text : {&held->given, &held->shown})
      if (const auto found = registry.by_text.find(*text); found != registry.by_text.end() && found->second == held)
        registry.by_text.erase(found);
    registry.let_go.push_back(held->descriptor);
    held = registry.held.erase(held);
  }
  any_held = !registry.held.empty();
}

// What a walk reached, for use at once: `folder` is the folder that holds the last name, either
// `walked.folder` (opened by the walk) or a held folder lent to the caller (valid while the scope lasts,
// never closed by it); `identity` is the folder's where known without a call.
struct Reach {
  WalkedName walked;
  int folder = -1;
  std::optional<Identity> identity;
  std::vector<Identity> way;  // the folders and links walked, when asked for (Walk's `record_way`)
  bool last_missing = false;  // nothing stands at the last name
  explicit operator bool() const { return folder >= 0; }
};

Reach StoppedReach(WalkedName walked) {
  Reach reach;
  reach.walked = std::move(walked);
  return reach;
}

// How a walk treats the last name: followed when it is a link (WalkToName), or not looked at
// (WalkToFolderOf: what stands there is for the caller to replace or look at).
enum class LastName { kFollowed, kNotLookedAt };

// The walk of WalkToName and WalkToFolderOf. A path inside a held folder is walked from it; the folders
// walked below a held folder by the names given are held in turn.
Reach Walk(const fs::path& path, LastName last_name, bool record_way = false) {
  if (path.empty()) return StoppedReach(Stopped(ENOENT));
  std::deque<std::string> rest = PartsOf(path);
  Reach reach;
  Descriptor owned;
  int at = -1;
  fs::path walked;
  std::optional<Identity> at_identity;
  // Below a held folder: the text of the names given walked so far, and the way to where the walk is.
  bool below_held = false;
  std::string given;
  std::vector<Identity> way;
  if (path.is_absolute() && any_held.load(std::memory_order_relaxed))
    if (std::optional<HeldStart> start = FindHeldStart(rest)) {
      at = start->descriptor;
      walked = std::move(start->shown);
      at_identity = start->identity;
      given = std::move(start->given);
      way = std::move(start->way);
      rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(start->names));
      below_held = true;
    }
  if (at < 0) {
    owned = OpenStart(path.is_absolute());
    if (!owned) return StoppedReach(Stopped(errno));
    at = owned.get();
    walked = path.is_absolute() ? fs::path("/") : fs::path();
  }
  // The names given that are still to walk: those at the end of `rest` (a link's text goes before them).
  std::size_t given_left = rest.size();
  const bool keep_way = record_way || below_held;
  const auto reached = [&](std::string name, fs::path shown) {
    reach.walked = Reached(std::move(owned), std::move(name), std::move(shown));
    reach.folder = at;
    reach.identity = at_identity;
    if (record_way) reach.way = std::move(way);
    return std::move(reach);
  };
  int links = 0;
  int again = 0;
  std::vector<MetLink> met;
  while (!rest.empty()) {
    std::string part = std::move(rest.front());
    const bool given_part = rest.size() == given_left;
    rest.pop_front();
    if (given_part) {
      --given_left;
      if (part == "." || part == "..") below_held = false;
      if (below_held) given += "/" + part;
    }
    const bool last = rest.empty();
    if (part == "." && !last) continue;
    if (last && last_name == LastName::kNotLookedAt) return reached(part, walked / part);
    struct stat status {};
    if (::fstatat(at, part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (last && errno == ENOENT) {
        Reach missing = reached(part, walked / part);
        missing.last_missing = true;
        return missing;
      }
      WalkedName stopped = Stopped(errno);
      stopped.stopped_at = walked;
      return StoppedReach(std::move(stopped));
    }
    if (S_ISLNK(status.st_mode)) {
      // The link itself, opened so that its owner and its text are of one and the same link.
      const Descriptor link(::openat(at, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      struct stat own {};
      if (!link || ::fstat(link.get(), &own) != 0) return StoppedReach(Stopped(errno));
      std::vector<char> text(PATH_MAX + 1);
      const ssize_t length = ::readlinkat(link.get(), "", text.data(), text.size());
      if (length < 0) return StoppedReach(Stopped(errno));
      const std::string target(text.data(), static_cast<std::size_t>(length));
      if (!S_ISLNK(own.st_mode)) {  // replaced meanwhile: looked at again
        if (++again > kMostWalks) return StoppedReach(Stopped(ELOOP));
        rest.push_front(part);
        if (given_part) {
          ++given_left;
          if (below_held) given.resize(given.size() - part.size() - 1);
        }
        continue;
      }
      if (!FollowsLinkOf(own.st_uid)) {
        WalkedName refused = Stopped(EPERM);
        refused.refused = RefusedLink{walked / part, own.st_uid, target};
        return StoppedReach(std::move(refused));
      }
      const MetLink this_link{own.st_dev, own.st_ino};
      const bool met_before = std::find(met.begin(), met.end(), this_link) != met.end();
      if (++links > kMostLinks) {
        WalkedName stopped = Stopped(ELOOP);
        stopped.link_loop = met_before;
        return StoppedReach(std::move(stopped));
      }
      met.push_back(this_link);
      if (keep_way) way.push_back(IdentityOf(own));
      if (NamesKernelObject(at, target)) {
        if (!rest.empty()) return StoppedReach(Stopped(ENOTDIR));
        Reach kernel = reached(part, walked / part);
        kernel.walked.kernel_object = true;
        return kernel;
      }
      const fs::path to(target);
      std::deque<std::string> inner = PartsOf(to);
      if (inner.empty() && !to.is_absolute()) return StoppedReach(Stopped(ENOENT));
      rest.insert(rest.begin(), inner.begin(), inner.end());
      if (to.is_absolute()) {
        owned = OpenStart(true);
        if (!owned) return StoppedReach(Stopped(errno));
        at = owned.get();
        at_identity.reset();
        walked = "/";
      }
      if (rest.empty()) return reached(".", walked);
      continue;
    }
    if (last) return reached(part, walked / part);
    Descriptor next(::openat(at, part.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
    if (!next) {
      if ((errno == ELOOP || errno == ENOTDIR) && ++again <= kMostWalks) {
        struct stat now {};
        if (::fstatat(at, part.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(now.st_mode)) {
          rest.push_front(part);
          if (given_part) {
            ++given_left;
            if (below_held) given.resize(given.size() - part.size() - 1);
          }
          continue;
        }
        errno = ENOTDIR;
      }
      return StoppedReach(Stopped(errno));
    }
    walked = part == ".." ? walked.parent_path() : walked / part;
    at_identity.reset();
    if (keep_way) way.push_back(IdentityOf(status));
    // A folder the names given lead to, below a held one: held in turn, and the walk goes on in it.
    if (below_held && rest.size() == given_left) {
      const int descriptor = next.get();
      if (const std::optional<Identity> held = Hold(next, given, walked, way)) {
        owned = Descriptor();
        at = descriptor;
        at_identity = held;
        continue;
      }
    }
    owned = std::move(next);
    at = owned.get();
  }
  return reached(".", walked);
}

}  // namespace

namespace {

// The walk's end as the caller's own: a held folder it ended in is given as a descriptor of its own.
WalkedName OwnedEnd(Reach reach) {
  if (reach && !reach.walked.folder) {
    reach.walked.folder = Descriptor(::fcntl(reach.folder, F_DUPFD_CLOEXEC, 0));
    if (!reach.walked.folder) return Stopped(errno);
  }
  return std::move(reach.walked);
}

}  // namespace

WalkedName WalkToName(const fs::path& path) { return OwnedEnd(Walk(path, LastName::kFollowed)); }

namespace {

// WalkToFolderOf's walk, its end lent as Walk lends it.
Reach WalkFolderOf(const fs::path& path) {
  const fs::path name = path.filename();
  if (path.has_parent_path() && !name.empty() && name != "." && name != "..")
    return Walk(path, LastName::kNotLookedAt);
  // A bare name, or a path that ends in a folder's own name ("a/b/", "a/.."): the folder it names is
  // walked to as any, then opened.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  WalkedName walked = WalkToName(folder);
  if (!walked) return StoppedReach(std::move(walked));
  Descriptor inside(::openat(walked.folder.get(), walked.name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
  if (!inside) return StoppedReach(Stopped(errno));
  walked.folder = std::move(inside);
  walked.shown /= name;
  walked.name = name.string();
  Reach reach;
  reach.folder = walked.folder.get();
  reach.walked = std::move(walked);
  return reach;
}

}  // namespace

WalkedName WalkToFolderOf(const fs::path& path) { return OwnedEnd(WalkFolderOf(path)); }

std::optional<RefusedLink> FirstRefusedLink(const fs::path& path) { return Walk(path, LastName::kFollowed).walked.refused; }

HeldFolders::HeldFolders() {
  HeldRegistry& registry = Registry();
  const std::lock_guard lock(registry.mutex);
  ++registry.scopes;
}

HeldFolders::~HeldFolders() {
  HeldRegistry& registry = Registry();
  const std::lock_guard lock(registry.mutex);
  if (--registry.scopes > 0) return;
  for (const Held& held : registry.held) ::close(held.descriptor);
  for (const int descriptor : registry.let_go) ::close(descriptor);
  registry.held.clear();
  registry.by_text.clear();
  registry.let_go.clear();
  any_held = false;
}

namespace {

// Where the open folder `descriptor` stands now, as the kernel knows it (/proc/self/fd); empty where that
// cannot be told (no /proc) or the folder was removed.
fs::path PathNow(int descriptor) {
  const std::string where = LinkTargetAt(AT_FDCWD, "/proc/self/fd/" + std::to_string(descriptor));
  if (where.empty() || where.front() != '/' || where.ends_with(" (deleted)")) return {};
  return where;
}

// " but in /…/GP.x", or "" where that cannot be told.
std::string WhereItStandsNow(int descriptor) {
  const fs::path where = PathNow(descriptor);
  return where.empty() ? "" : " but in " + PathText(where);
}

// Another user's link at the name of a folder of this user's that the command held: it stands for
// nothing of its owner's (whatever the name's place), and the folder that holds it decides who may
// remove it.
std::string LinkAtOwnFolderText(const RefusedLink& link) {
  return link.Text() + ": a link another user made is never followed" + WhoMayRemoveIt(link.link, link.owner);
}

// Whether `name` (looked at afresh, its folder walked by the opener) still holds the folder of `identity`;
// its status, or the link that stopped the look, for the caller's text.
bool StillAtName(const std::string& name, const Identity& identity, struct stat& status,
                 std::optional<RefusedLink>& refused, bool& missing) {
  missing = StatName(name, &status, &refused) != 0;
  return !missing && IdentityOf(status) == identity;
}

// The identity of the folder held under `folder` and its given path; nullopt when none is held there.
std::optional<std::pair<std::string, Identity>> HeldUnder(const fs::path& folder) {
  std::error_code error;
  const fs::path absolute = folder.is_absolute() ? folder : fs::current_path(error) / folder;
  if (error || folder.empty()) return std::nullopt;
  const std::deque<std::string> parts = PartsOf(absolute);
  HeldRegistry& registry = Registry();
  const std::lock_guard lock(registry.mutex);
  const auto found = registry.by_text.find(TextOf(parts));
  if (found == registry.by_text.end()) return std::nullopt;
  return std::make_pair(found->second->given, found->second->identity);
}

}  // namespace

bool HeldFolderAtItsName(const fs::path& folder) {
  const std::optional<std::pair<std::string, Identity>> held = HeldUnder(folder);
  if (!held) return true;
  struct stat status {};
  std::optional<RefusedLink> refused;
  bool missing = false;
  return StillAtName(held->first, held->second, status, refused, missing);
}

std::string HeldFolders::NameTaken() {
  struct Looked {
    std::string given;
    Identity identity;
    Descriptor folder;
  };
  std::vector<Looked> held;
  {
    HeldRegistry& registry = Registry();
    const std::lock_guard lock(registry.mutex);
    for (const Held& folder : registry.held)
      held.push_back({folder.given, folder.identity, Descriptor(::fcntl(folder.descriptor, F_DUPFD_CLOEXEC, 0))});
  }
  // Each name is looked at afresh from the folder that holds it (a walk never starts at the folder whose
  // own name it looks at), so a folder put at the name since is what is found.
  for (const Looked& folder : held) {
    struct stat status {};
    std::optional<RefusedLink> refused;
    bool missing = false;
    if (StillAtName(folder.given, folder.identity, status, refused, missing)) continue;
    const std::string where = folder.folder ? WhereItStandsNow(folder.folder.get()) : std::string();
    if (missing) {
      struct stat held {};
      const bool own = folder.folder && ::fstat(folder.folder.get(), &held) == 0 && held.st_uid == ::geteuid();
      if (refused)
        return (own ? LinkAtOwnFolderText(*refused) : refused->Refusal()) + "; the work of this command is not at that name" +
               where;
      return PathText(folder.given) + " was moved or removed while this command worked in it: its work is not at that name" +
             where;
    }
    return EntryOfUserText(folder.given, status) +
           ", put at the name of a folder this command worked in: the command's work is not in it" + where +
           "; move it away, put the folder back and run the command again";
  }
  return "";
}

fs::path HeldFolders::WhereNow(const fs::path& folder) {
  const Descriptor held = OpenHeldFolder(folder);
  if (!held) return {};
  struct stat at_name {}, status {};
  if (::fstat(held.get(), &status) != 0) return {};
  if (StatName(folder, &at_name) == 0 && IdentityOf(at_name) == IdentityOf(status)) return {};
  return PathNow(held.get());
}

Descriptor OpenHeldFolder(const fs::path& folder) {
  if (folder.empty() || !any_held.load(std::memory_order_relaxed)) return Descriptor();
  std::error_code error;
  const fs::path absolute = folder.is_absolute() ? folder : fs::current_path(error) / folder;
  if (error) return Descriptor();
  const std::deque<std::string> parts = PartsOf(absolute);
  if (std::find(parts.begin(), parts.end(), "..") != parts.end()) return Descriptor();
  HeldRegistry& registry = Registry();
  const std::lock_guard lock(registry.mutex);
  const auto found = registry.by_text.find(TextOf(parts));
  if (found == registry.by_text.end()) return Descriptor();
  return Descriptor(::openat(found->second->descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool HoldFolder(const fs::path& folder) {
  {
    HeldRegistry& registry = Registry();
    const std::lock_guard lock(registry.mutex);
    if (registry.scopes == 0) return false;
  }
  std::error_code error;
  const fs::path absolute = folder.is_absolute() ? folder : fs::current_path(error) / folder;
  if (error || folder.empty()) return false;
  const std::deque<std::string> parts = PartsOf(absolute);
  if (std::find(parts.begin(), parts.end(), "..") != parts.end()) return false;
  const std::string given = TextOf(parts);
  {
    HeldRegistry& registry = Registry();
    const std::lock_guard lock(registry.mutex);
    if (registry.by_text.contains(given)) return true;
  }
  Reach reach = Walk(absolute, LastName::kFollowed, true);
  if (!reach || reach.walked.kernel_object) return false;
  Descriptor inside(::openat(reach.folder, reach.walked.name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
  if (!inside) return false;
  return Hold(inside, given, reach.walked.shown, std::move(reach.way)).has_value();
}

void LetGoOfEntryAt(int folder, const std::string& name) {
  if (!any_held.load(std::memory_order_relaxed)) return;
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) LetGoOfEntry(status);
}

void LetGoOfEntry(const struct stat& status) {
  if (!any_held.load(std::memory_order_relaxed)) return;
  if (!S_ISDIR(status.st_mode) && !S_ISLNK(status.st_mode)) return;
  HeldRegistry& registry = Registry();
  const std::lock_guard lock(registry.mutex);
  LetGoOf(registry, IdentityOf(status));
}

namespace {

// Whether the walk stopped before its last name: errno says why (EPERM for a link not followed, given
// to `refused` when asked for).
bool WalkStopped(const Reach& reach, std::optional<RefusedLink>* refused) {
  if (reach.walked.refused) {
    if (refused) *refused = reach.walked.refused;
    errno = EPERM;
    return true;
  }
  if (!reach) {
    errno = reach.walked.error;
    return true;
  }
  return false;
}

}  // namespace

int StatName(const fs::path& path, struct stat* status, std::optional<RefusedLink>* refused) {
  for (int walk = 0; walk < kMostWalks; ++walk) {
    const Reach reach = Walk(path, LastName::kFollowed);
    if (WalkStopped(reach, refused)) return -1;
    const char* name = reach.walked.name.c_str();
    if (reach.walked.kernel_object) return ::fstatat(reach.folder, name, status, 0);
    if (::fstatat(reach.folder, name, status, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (!S_ISLNK(status->st_mode)) return 0;
    // A link put at the name since the walk: walked again, its owner judged.
  }
  errno = ELOOP;
  return -1;
}

std::optional<fs::path> WalkedPath(const fs::path& path, std::optional<RefusedLink>& refused,
                                   LinkToNothing link_to_nothing) {
  std::error_code error;
  const fs::path absolute = path.is_absolute() ? path : fs::current_path(error) / path;
  if (error) return path.lexically_normal();
  const Reach reach = Walk(absolute, LastName::kFollowed);
  if (reach.walked.refused) {
    refused = reach.walked.refused;
    return std::nullopt;
  }
  // Nothing at the end of the walk: a link at the last name that leads nowhere is kept as the name, the
  // folder that holds it walked, unless asked to follow it.
  if (reach && reach.last_missing && link_to_nothing == LinkToNothing::kKept) {
    const Reach folder = WalkFolderOf(absolute);
    if (folder) return folder.walked.shown;
  }
  if (!reach) {
    // A folder missing on the way: the path as far as it is there, walked, and the rest as given.
    const fs::path name = absolute.filename();
    if (reach.walked.error != ENOENT || name.empty() || name == "." || name == ".." || !absolute.has_relative_path())
      return absolute.lexically_normal();
    std::optional<fs::path> folder = WalkedPath(absolute.parent_path(), refused, LinkToNothing::kKept);
    if (!folder) return std::nullopt;
    return *folder / name;
  }
  return reach.walked.shown;
}

int UnlinkName(const fs::path& path, int flags, std::optional<RefusedLink>* refused) {
  const Reach reach = WalkFolderOf(path);
  if (WalkStopped(reach, refused)) return -1;
  if (flags & AT_REMOVEDIR) LetGoOfEntryAt(reach.folder, reach.walked.name);
  return ::unlinkat(reach.folder, reach.walked.name.c_str(), flags);
}

Descriptor OpenFolderOf(const fs::path& path, std::optional<RefusedLink>* refused) {
  const Reach reach = WalkFolderOf(path);
  if (WalkStopped(reach, refused)) return Descriptor();
  return Descriptor(::openat(reach.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

int AccessName(const fs::path& path, int mode) {
  const Reach reach = Walk(path, LastName::kFollowed);
  if (reach.walked.refused) {
    errno = EPERM;
    return -1;
  }
  if (!reach) {
    errno = reach.walked.error;
    return -1;
  }
  return ::faccessat(reach.folder, reach.walked.name.c_str(), mode, 0);
}

bool FolderIdentityOf(const fs::path& path, dev_t& device, ino_t& inode, std::string& name) {
  const Reach reach = WalkFolderOf(path);
  if (!reach) return false;
  if (reach.identity) {
    device = reach.identity->device;
    inode = reach.identity->inode;
  } else {
    struct stat status {};
    if (::fstat(reach.folder, &status) != 0) return false;
    device = status.st_dev;
    inode = status.st_ino;
  }
  name = reach.walked.name;
  return true;
}

namespace {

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
  if (db::measure::SharingRulesTakenOut()) return db::measure::OpenWithoutRules(path, flags, mode, expect);
  OpenedName opened;
  for (int walk = 0; walk < kMostWalks; ++walk) {
    // Asked not to follow a link at the name: only the folder is walked, and a link there is ELOOP.
    const bool keep_last_link = (flags & O_NOFOLLOW) != 0;
    // The folder is used as the walk leaves it (a held one lent): nothing is opened for it again.
    const Reach reach = keep_last_link ? WalkFolderOf(path) : Walk(path, LastName::kFollowed);
    const WalkedName& walked = reach.walked;
    opened.shown = walked.shown.empty() ? path : walked.shown;
    if (walked.refused) {
      opened.refusal = walked.refused->Refusal();
      opened.error = EPERM;
      return opened;
    }
    if (!reach) {
      opened.error = walked.error;
      return opened;
    }
    const int folder = reach.folder;
    const char* name = walked.name.c_str();
    // What a process has open with no path (a pipe, a socket) is never a file.
    if (walked.kernel_object) {
      struct stat status {};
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
    const int extra = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (expect == Expect::kFolder ? O_DIRECTORY : 0);
    Descriptor descriptor(::openat(folder, name, flags | extra, mode));
    if (!descriptor) {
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
    // F_SETFL changes only the status flags (O_APPEND, O_NONBLOCK...): those asked for are set anew.
    if (!(flags & O_NONBLOCK)) ::fcntl(descriptor.get(), F_SETFL, flags & ~O_NONBLOCK);
    opened.descriptor = std::move(descriptor);
    opened.error = 0;
    return opened;
  }
  opened.error = ELOOP;
  return opened;
}

int OpenFile(const fs::path& path, int flags, mode_t mode) {
  OpenedName opened = OpenName(path, flags, mode, Expect::kFile);
  if (!opened.refusal.empty()) throw OpenRefused(opened.refusal);
  if (!opened) {
    errno = opened.error;
    return -1;
  }
  return opened.descriptor.release();
}

Descriptor OpenFolder(const fs::path& path) {
  OpenedName opened = OpenName(path, O_RDONLY, 0, Expect::kFolder);
  if (!opened.refusal.empty()) throw OpenRefused(opened.refusal);
  if (!opened) errno = opened.error;
  return std::move(opened.descriptor);
}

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

std::string ReadWholeFile(const fs::path& path) {
  const OpenedName opened = OpenName(path, O_RDONLY);
  return opened ? ReadToEnd(opened.descriptor.get()) : std::string();
}

}  // namespace platform
