#include "platform/shared_folders/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/file_replace.h"
#include "platform/shared_folders/name_in_any_case.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/readable_file.h"
#include "platform/text.h"

namespace platform {
namespace {

// Whether anything (a link included) stands at `path` as the opener walks to it: a name inside a folder
// the command holds is looked for in that folder, wherever it stands now.
bool EntryWalkedTo(const fs::path& path) {
  const WalkedName walked = WalkToFolderOf(path);
  struct stat status {};
  return walked && ::fstatat(walked.folder.get(), walked.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// Finds the entry of folder whose name equals name without regard to ASCII case, chosen among several as
// every look of a name in any case chooses (name_in_any_case.h); empty when none. The folder is the one
// the opener walks to, as every read and write of the name that is found reaches it.
std::string FindEntryIgnoringCase(const fs::path& folder, const std::string& name) {
  const OpenedName opened = OpenName(folder, O_RDONLY | O_DIRECTORY, 0, Expect::kFolder);
  std::vector<std::string> entries;
  if (!opened || !FolderEntryNames(opened.descriptor.get(), entries)) return {};
  std::string found = EntryNameAmong(entries, name);
  return found == name ? std::string() : found;
}

}  // namespace

fs::path DriveFolder(char letter) {
  char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
  std::string variable = std::string("KDXML_DRIVE_") + upper;
  if (const char* value = std::getenv(variable.c_str()); value && *value) return fs::path(value);
  char lower = static_cast<char>(upper - 'A' + 'a');
  if (const char* value = std::getenv("KDXML_DRIVES_DIR"); value && *value)
    return fs::path(value) / std::string(1, lower);
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  return temp / "kdxml-drives" / std::string(1, lower);
}

fs::path ResolvePath(std::string_view text) {
  std::string path(text);
  for (char& c : path)
    if (c == '\\') c = '/';
  fs::path base;
  size_t pos = 0;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    base = DriveFolder(path[0]);
    pos = 2;
  } else if (!path.empty() && path[0] == '/') {
    base = "/";
    pos = 1;
  }
  fs::path result = base;
  bool searching = true;  // stops at the first component that does not exist
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string component = path.substr(pos, next - pos);
    pos = next + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      result /= component;
      continue;
    }
    if (searching) {
      fs::path folder = result.empty() ? fs::path(".") : result;
      std::error_code ec;
      if (!fs::exists(fs::symlink_status(folder / component, ec)) && !EntryWalkedTo(folder / component)) {
        std::string found = FindEntryIgnoringCase(folder, component);
        if (!found.empty())
          component = found;
        else
          searching = false;
      }
    }
    result /= component;
  }
  if (!path.empty() && path.back() == '/' && !result.empty()) result /= "";
  return result;
}

namespace {

// The kind of what stands at the path as the opener walks to it (a name inside a folder the command
// holds reached from that folder, as its reads and writes reach it), a link at the last name followed or
// not; a link the opener does not follow is looked at as the kernel follows it. 0 when nothing is there.
mode_t KindAt(std::string_view path, bool follow_last_link) {
  const fs::path resolved = ResolvePath(path);
  struct stat status {};
  std::optional<RefusedLink> refused;
  if (follow_last_link) {
    if (StatName(resolved, &status, &refused) == 0) return status.st_mode;
  } else {
    const WalkedName walked = WalkToFolderOf(resolved);
    if (walked) return ::fstatat(walked.folder.get(), walked.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 ? status.st_mode : 0;
    refused = walked.refused;
  }
  if (!refused) return 0;
  std::error_code ec;
  const fs::file_status found = follow_last_link ? fs::status(resolved, ec) : fs::symlink_status(resolved, ec);
  if (ec || !fs::exists(found)) return 0;
  if (fs::is_regular_file(found)) return S_IFREG;
  if (fs::is_directory(found)) return S_IFDIR;
  return fs::is_symlink(found) ? S_IFLNK : S_IFIFO;
}

}  // namespace

bool FileExists(std::string_view path) { return S_ISREG(KindAt(path, true)); }

bool DirectoryExists(std::string_view path) { return S_ISDIR(KindAt(path, true)); }

bool PathExists(std::string_view path) { return KindAt(path, false) != 0; }

bool MakeDirectories(std::string_view path) {
  // Each folder made through the one before it as the opener walked to it; errno tells why, for the
  // caller's message. A link of another user on the way is no way to a folder: EPERM, nothing made.
  int error = 0;
  try {
    error = MakeFolders(ResolvePath(path));
  } catch (const OpenRefused&) {
    error = EPERM;
  }
  errno = error;
  return error == 0;
}

unsigned UsualFolderMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0777 & ~mask;
}

bool MakeDirectory(std::string_view path) {
  fs::path resolved = ResolvePath(path);
  // A trailing separator names the same folder.
  while (resolved.has_relative_path() && !resolved.has_filename()) resolved = resolved.parent_path();
  int error = 0;
  try {
    error = MakeFolder(resolved);
    // A folder there already is no failure; anything else at the name is.
    if (error == EEXIST) error = OpenFolder(resolved) ? 0 : ENOTDIR;
  } catch (const OpenRefused&) {
    error = EPERM;
  }
  errno = error;
  return error == 0;
}

bool ReadFileBytes(std::string_view path, std::string& bytes) {
  bytes.clear();
  const int descriptor = OpenRegularFile(path);
  if (descriptor < 0) return false;
  const auto read_into = [descriptor](char* into, std::size_t size) {
    ssize_t read_now;
    do read_now = read(descriptor, into, size);
    while (read_now < 0 && errno == EINTR);
    return read_now;
  };
  // Sized once from the file's length, so that a large exchange file is read without the copies of a
  // growing buffer; whatever follows the length read (a file that grew) is read to its end.
  struct stat status {};
  fstat(descriptor, &status);
  bytes.resize(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)));
  std::size_t got = 0;
  ssize_t read_now = 1;
  while (got < bytes.size() && (read_now = read_into(bytes.data() + got, bytes.size() - got)) > 0)
    got += static_cast<std::size_t>(read_now);
  bytes.resize(got);
  char more[1 << 16];
  while (read_now > 0 && (read_now = read_into(more, sizeof more)) > 0)
    bytes.append(more, static_cast<std::size_t>(read_now));
  close(descriptor);
  return read_now >= 0;
}

bool WriteFileBytes(std::string_view path, std::string_view bytes) {
  // A new file renamed into place: never written through a link or into a file another user put there.
  return WriteFileDurably(ResolvePath(path), bytes);
}

std::string PathText(const fs::path& path) { return path.string(); }

std::string ShownPath(std::string_view path) {
  const fs::path resolved = ResolvePath(path);
  std::error_code error;
  const fs::path absolute = fs::absolute(resolved, error);
  return PathText(error ? resolved : absolute);
}

bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F) return false;
  }
  // Names made only of dots and blanks name the parent folder or nothing on Windows.
  if (name.find_first_not_of(". ") == std::string_view::npos) return false;
  return true;
}

bool IsInside(const fs::path& path, const fs::path& root) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec).lexically_normal();
  fs::path r = fs::absolute(root, ec).lexically_normal();
  auto rel = p.lexically_relative(r);
  if (rel.empty() || rel == ".") return false;
  auto first = *rel.begin();
  return first != ".." && !rel.is_absolute();
}

}  // namespace platform
