#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#include "common/text_helpers.h"
#include "platform/db/pinned_files.h"
#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/new_files.h"
#include "platform/shared_folders/opened_path.h"
#include "platform/shared_folders/paths.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kWriteBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

// ---- masks -------------------------------------------------------------------------------------

// The folder part of a path: up to and including its last separator or colon; empty when none.
std::string FolderPart(std::string_view path) {
  std::size_t at = path.find_last_of("\\/:");
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::u32string Characters(std::string_view utf8) {
  std::u16string wide = platform::Utf8ToUtf16(utf8);
  std::u32string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
    out += (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
  }
  return out;
}

// "*" any run, "?" one character, ASCII case ignored (both texts already folded).
bool Matches(std::u32string_view name, std::u32string_view mask) {
  std::size_t n = 0, m = 0, star = std::u32string_view::npos, resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == U'*') {
      star = m++;
      resume = n;
    } else if (star != std::u32string_view::npos) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == U'*') ++m;
  return m == mask.size();
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  std::u32string folded_name = Characters(name), folded_mask = Characters(mask);
  if (Matches(folded_name, folded_mask)) return true;
  // "name.*" also finds "name" without an extension, as the Windows file search does.
  if (folded_mask.size() >= 2 && folded_mask.ends_with(U".*") &&
      folded_name.find(U'.') == std::u32string::npos)
    return Matches(folded_name, std::u32string_view(folded_mask).substr(0, folded_mask.size() - 2));
  return false;
}

struct Found {
  std::string name;
  fs::path path;
  bool folder;  // a folder or a link to one (Windows gives a folder link the folder attribute)
};

// The entries matching the mask, in name order (ASCII case ignored); empty when the folder is missing.
std::vector<Found> Search(std::string_view mask) {
  std::vector<Found> found;
  std::string folder = FolderPart(mask);
  std::string pattern(mask.substr(folder.size()));
  if (pattern.empty()) return found;
  fs::path dir = folder.empty() ? fs::path(".") : platform::ResolvePath(folder);
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!MatchesMask(name, pattern)) continue;
    std::error_code status_ec;
    found.push_back({name, it->path(), fs::is_directory(it->path(), status_ec)});
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    std::string ua = platform::AsciiUpper(a.name), ub = platform::AsciiUpper(b.name);
    return ua != ub ? ua < ub : a.name < b.name;
  });
  return found;
}

bool IsReadOnly(const fs::path& file) {
  std::error_code ec;
  auto status = fs::status(file, ec);
  return !ec && (status.permissions() & kWriteBits) == fs::perms::none;
}

// One CopyFileA: false (skipped by the caller) whenever Windows would refuse the copy.
bool CopyOne(const fs::path& source, const fs::path& target, bool fail_if_exists) {
  std::error_code ec;
  auto target_status = fs::symlink_status(target, ec);
  if (fs::exists(target_status)) {
    // A link in the target's place is not written through: it could point anywhere.
    if (fail_if_exists || !fs::is_regular_file(target_status) || IsReadOnly(target)) return false;
    if (fs::equivalent(source, target, ec)) return false;
  }
  // A new file put in the target's place, made as this user makes files (umask, the folder's group);
  // a read-only source gives a read-only copy, as the Windows attribute goes with the copy.
  if (!platform::CopyFileAnew(source, target)) return false;
  if (IsReadOnly(source)) {
    // The copy was made with MadeFileMode; it loses only its write bits.
    try {
      platform::SetEntryMode(target, platform::MadeFileMode() & ~static_cast<unsigned>(kWriteBits));
    } catch (const platform::OpenRefused&) {
      // Another user's link now on the way: the copy stays as made.
    }
  }
  return true;
}

// ---- DeleteTree ----------------------------------------------------------------------------------

std::mutex roots_mutex;
std::vector<std::string> delete_tree_roots;

// A root that would open most of the machine to deletion is never used, whatever registered it: the
// file system's root or a folder right below it (/home, /tmp, /work...), a system folder, or the
// user's home folder or one above it.
bool UsableRoot(const fs::path& canonical) {
  int depth = 0;
  for (const fs::path& part : canonical.relative_path())
    if (!part.empty()) ++depth;
  if (depth < 2) return false;
  static const char* const kSystemFolders[] = {"/bin",   "/boot",  "/dev",    "/etc",  "/lib",
                                               "/lib32", "/lib64", "/libx32", "/proc", "/run",
                                               "/sbin",  "/sys",   "/usr",    "/var"};
  for (const char* system : kSystemFolders)
    if (canonical == system || platform::IsInside(canonical, system)) return false;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    // The home folder as the opener walks it: a link of another user's on the way to it is refused, and
    // the folder is then judged as written.
    std::optional<platform::RefusedLink> refused;
    const fs::path home_path = platform::WalkedPath(home, refused).value_or(fs::path(home).lexically_normal());
    if (canonical == home_path || platform::IsInside(home_path, canonical)) return false;
  }
  return true;
}

bool InsideRoots(const fs::path& real) {
  if (real.empty()) return false;
  for (const std::string& root : DeleteTreeRoots()) {
    std::optional<platform::RefusedLink> refused;
    const std::optional<fs::path> canonical = platform::WalkedPath(platform::ResolvePath(root), refused);
    if (canonical && !canonical->empty() && UsableRoot(*canonical) && platform::IsInside(real, *canonical))
      return true;
  }
  return false;
}

// The folder of `path` (its last name a folder, never a link), walked by the opener: -1 when missing,
// not a folder, a link, or reached through another user's link.
platform::Descriptor OpenFolderToEmpty(const fs::path& path) {
  try {
    return platform::OpenFolderNoFollow(path);
  } catch (const platform::OpenRefused&) {
    return platform::Descriptor();
  }
}

// ---- BrowseFolder --------------------------------------------------------------------------------

std::string browse_required_entry;
FolderChooser installed_chooser;

}  // namespace

std::string WildcardName(std::string_view source_name, std::string_view pattern) {
  std::size_t dot = source_name.find('.');
  std::string stem(dot == std::string_view::npos ? std::string_view() : source_name.substr(0, dot));
  std::string extension(dot == std::string_view::npos ? source_name : source_name.substr(dot));
  auto without_stars = [](std::string_view text) {
    std::string rest;
    for (char c : text)
      if (c != '*') rest += c;
    return rest;
  };

  std::size_t pattern_dot = pattern.find('.');
  if (pattern_dot == std::string_view::npos) {
    std::size_t star = pattern.find('*');
    if (star == std::string_view::npos) return std::string(pattern);
    std::string rest = without_stars(pattern);
    return star == 0 ? stem + rest : rest + std::string(source_name);
  }

  std::string_view pattern_stem = pattern.substr(0, pattern_dot);
  std::string_view pattern_extension = pattern.substr(pattern_dot);  // with its "."
  std::string new_stem;
  if (std::size_t star = pattern_stem.find('*'); star == std::string_view::npos) {
    new_stem = pattern_stem;
  } else {
    std::string rest = without_stars(pattern_stem);
    new_stem = star == 0 ? stem + rest : rest + stem;
  }
  std::string new_extension;
  if (std::size_t star = pattern_extension.find('*'); star == std::string_view::npos) {
    new_extension = pattern_extension;
  } else {
    std::string rest = without_stars(pattern_extension).substr(1);  // the leading "." goes too
    if (star == 1) {
      new_extension = extension + rest;
    } else {
      // After the source extension's first character (its "."; a whole UTF-8 character when the
      // source name had no ".").
      std::size_t first = 0;
      if (!extension.empty()) {
        unsigned char lead = static_cast<unsigned char>(extension[0]);
        first = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        first = std::min(first, extension.size());
      }
      new_extension = extension.substr(0, first) + rest + extension.substr(first);
    }
  }
  return new_stem + new_extension;
}

void ListNames(std::string_view mask, std::vector<std::string>& list) {
  list.clear();
  for (Found& entry : Search(mask))
    if (entry.folder || entry.name.front() != '.') list.push_back(std::move(entry.name));
}

int CopyFiles(std::string_view source_mask, std::string_view target_mask, bool fail_if_exists) {
  std::string source(source_mask), target(target_mask);
  ReplaceAll(source, "\\\\", "\\");
  ReplaceAll(target, "\\\\", "\\");
  std::string source_folder = FolderPart(source), target_folder = FolderPart(target);
  if (source_folder.empty() || !platform::DirectoryExists(source_folder)) return kCopySourceMissing;
  if (!platform::DirectoryExists(target_folder)) {
    if (target_folder.empty() || !platform::MakeDirectory(target_folder)) return kCopyTargetMissing;
  }
  std::vector<Found> found = Search(source);
  if (found.empty()) return kCopyNoMatch;
  std::string pattern = target.substr(target_folder.size());
  for (const Found& entry : found) {
    if (entry.folder) continue;
    std::string name = WildcardName(entry.name, pattern);
    // A name Windows cannot create (empty, a wildcard left in it, a separator taken from a Linux
    // source name) fails that one copy, silently.
    if (!platform::IsPlainName(name) || name.find_first_of("*?") != std::string::npos) continue;
    CopyOne(entry.path, platform::ResolvePath(target_folder + name), fail_if_exists);
  }
  return kCopyDone;
}

namespace {

// The folder that holds `path`, walked by the opener; another user's link on the way is thrown.
platform::WalkedName FolderHolding(const fs::path& path) {
  platform::WalkedName walked = platform::WalkToFolderOf(path);
  if (walked.refused)
    throw platform::OpenRefused(walked.refused->Refusal());
  return walked;
}

// Pins the regular file of this user's own at the name `walked` ended in, as opened here (what is
// looked at is what was opened, never the name looked up again): true when one stands there.
bool PinOwnFileAt(const platform::WalkedName& walked, const fs::path& path) {
  platform::Descriptor opened(::openat(walked.folder.get(), walked.name.c_str(),
                                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat status {};
  if (!opened || ::fstat(opened.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
    return false;
  platform::db::PinFile(walked.folder, walked.name, std::move(opened), path);
  return true;
}

}  // namespace

bool HoldOwnFile(std::string_view file) {
  const fs::path path = platform::ResolvePath(file);
  const platform::WalkedName walked = FolderHolding(path);
  return walked && PinOwnFileAt(walked, path);
}

OwnFile MakeNewFileUnlessOwn(std::string_view file) {
  const fs::path path = platform::ResolvePath(file);
  const platform::WalkedName walked = FolderHolding(path);
  if (!walked) {
    errno = walked.error;
    return OwnFile::kNotMade;
  }
  // This user's own file is taken as opened here, and held for the databases' opens that follow.
  if (PinOwnFileAt(walked, path)) return OwnFile::kFound;
  const platform::NewFile made = platform::MakeNewSibling(path, ".tmp");
  if (made.descriptor < 0) {
    errno = made.error;
    return OwnFile::kNotMade;
  }
  platform::Descriptor descriptor(made.descriptor);
  if (!platform::RenameMadeFile(made, walked.name)) {
    const int error = errno;
    platform::RemoveMadeFile(made);
    errno = error;
    return OwnFile::kNotMade;
  }
  platform::db::PinFile(*made.folder, walked.name, std::move(descriptor), path);
  return OwnFile::kMade;
}

int DeleteFilesAt(int folder, std::string_view pattern, bool visible_only) {
  bool matched = false;
  platform::EmptyFolderAt(folder, false, [&](const std::string& name, const struct stat& status) {
    if (!MatchesMask(name, pattern)) return false;
    // A link to a folder is found as a folder, as the Windows search gives it.
    struct stat followed {};
    const bool is_folder = S_ISDIR(status.st_mode) ||
                           (S_ISLNK(status.st_mode) && ::fstatat(folder, name.c_str(), &followed, 0) == 0 &&
                            S_ISDIR(followed.st_mode));
    if (visible_only && !is_folder && name.front() == '.') return false;
    matched = true;
    if (is_folder) return false;
    // A read-only file stays; a link is removed as a link.
    return S_ISLNK(status.st_mode) || (status.st_mode & static_cast<unsigned>(kWriteBits)) != 0;
  });
  return matched ? 1 : 0;
}

int DeleteFiles(std::string_view mask) {
  std::string text(mask);
  ReplaceAll(text, "\\\\", "\\");
  const std::string folder_part = FolderPart(text);
  const std::string pattern = text.substr(folder_part.size());
  if (pattern.empty()) return 0;
  platform::Descriptor folder;
  try {
    folder = platform::OpenFolder(folder_part.empty() ? fs::path(".") : platform::ResolvePath(folder_part));
  } catch (const platform::OpenRefused&) {
    return 0;  // reached through another user's link: nothing there is this user's to delete
  }
  return folder ? DeleteFilesAt(folder.get(), pattern) : 0;
}

void SetDeleteTreeRoots(std::vector<std::string> roots) {
  std::lock_guard lock(roots_mutex);
  delete_tree_roots = std::move(roots);
}

void AddDeleteTreeRoot(std::string_view root) {
  std::lock_guard lock(roots_mutex);
  delete_tree_roots.emplace_back(root);
}

void RemoveDeleteTreeRoot(std::string_view root) {
  std::lock_guard lock(roots_mutex);
  auto found = std::find(delete_tree_roots.rbegin(), delete_tree_roots.rend(), root);
  if (found != delete_tree_roots.rend()) delete_tree_roots.erase(std::next(found).base());
}

std::vector<std::string> DeleteTreeRoots() {
  std::lock_guard lock(roots_mutex);
  return delete_tree_roots;
}

bool DeleteTree(std::string_view folder) {
  if (folder.empty() || platform::Cp936Width(folder) < 4) return false;
  fs::path path = platform::ResolvePath(folder);
  // No trailing separator: open() follows a final link when the path ends in one.
  while (path.has_relative_path() && !path.has_filename()) path = path.parent_path();
  if (path.empty()) return false;
  // The folders on the way are walked by the opener; the folder itself is never a link.
  const platform::Descriptor opened = OpenFolderToEmpty(path);
  if (!opened || !InsideRoots(platform::RealPathOfOpened(opened.get(), path))) return false;
  return platform::EmptyFolderAt(opened.get(), true) && platform::RemoveOpenedFolder(path, opened.get());
}

bool EmptyOwnFolder(std::string_view folder, bool remove_self) {
  if (folder.empty()) return false;
  fs::path path = platform::ResolvePath(folder);
  while (path.has_relative_path() && !path.has_filename()) path = path.parent_path();
  if (path.empty()) return false;
  const platform::Descriptor opened = OpenFolderToEmpty(path);
  if (!opened) return false;
  const bool emptied = platform::EmptyFolderAt(opened.get(), false);
  if (!remove_self) return emptied;
  return emptied && platform::RemoveOpenedFolder(path, opened.get());
}

std::string BrowseRequiredEntry() { return browse_required_entry; }

void SetFolderChooser(FolderChooser chooser) { installed_chooser = std::move(chooser); }

// The folder picker of the UI layer, used when no other chooser is installed.
static bool UiFolderChooser(std::string prompt, std::string& folder,
                            std::function<bool(const std::string&)> acceptable) {
  auto chosen = platform::ui::SelectFolder(prompt, folder, std::move(acceptable));
  if (!chosen) return false;
  folder = *chosen;
  return true;
}

bool BrowseFolderAcceptable(std::string_view folder, std::string_view required_entry) {
  if (required_entry.empty()) return true;
  if (folder.empty()) return false;
  std::string joined = std::string(folder) + std::string(required_entry);
  return platform::FileExists(joined) || platform::DirectoryExists(joined);
}

DialogPosition BrowseFolderPlacement(int screen_width, int screen_height, int window_width,
                                     int window_height) {
  return {(screen_width - window_width) / 3, (screen_height - window_height) / 3};
}

bool BrowseFolder(std::string_view prompt, std::string_view /*root_keyword*/, std::string& folder,
                  std::string_view required_entry, const FolderChooser& chooser) {
  if (!chooser) return false;
  struct RequiredEntryScope {
    explicit RequiredEntryScope(std::string_view entry) { browse_required_entry = entry; }
    ~RequiredEntryScope() { browse_required_entry.clear(); }
  } scope(required_entry);
  std::string chosen = folder;  // the caller's text changes only on a confirmed, acceptable folder
  auto acceptable = [](const std::string& candidate) {
    return BrowseFolderAcceptable(candidate, browse_required_entry);
  };
  if (!chooser(std::string(prompt), chosen, acceptable)) return false;
  if (chosen.empty() || !BrowseFolderAcceptable(chosen, browse_required_entry)) return false;
  folder = std::move(chosen);
  return true;
}

bool BrowseFolder(std::string_view prompt, std::string_view root_keyword, std::string& folder,
                  std::string_view required_entry) {
  FolderChooser chooser = installed_chooser;  // a copy: the chooser may install another meanwhile
  if (!chooser) chooser = UiFolderChooser;
  return BrowseFolder(prompt, root_keyword, folder, required_entry, chooser);
}
