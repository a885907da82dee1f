// What the end-to-end tests of bad input share: the listing of a folder, to show that a refused input
// left it as it was, and a small file system of its own mounted on a folder (a read-only or a full
// disk).
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/scratch_folder.h"

namespace e2e {

// Every entry under a folder, by relative path: a file with its bytes, a folder with "<dir>".
using Listing = std::map<std::string, std::string>;

inline Listing ListingOf(const std::filesystem::path& folder) {
  Listing listing;
  for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    // A FIFO (a damaged project's) is listed, never read: a read would wait for a writer.
    listing[name] = entry.is_directory() ? "<dir>" : entry.is_regular_file() ? fixtures::ReadFile(entry.path()) : "<special>";
  }
  return listing;
}

// The entries added, removed or changed from one listing to the other, by name.
inline std::vector<std::string> ChangedEntries(const Listing& before, const Listing& after) {
  std::vector<std::string> changed;
  for (const auto& [name, bytes] : before) {
    const auto found = after.find(name);
    if (found == after.end() || found->second != bytes) changed.push_back(name);
  }
  for (const auto& [name, bytes] : after) {
    if (!before.contains(name)) changed.push_back(name);
  }
  return changed;
}

// Every entry below `folder` as it stands, by relative path: its kind, mode, owner, group and bytes (a
// link's target, never what it points to; nothing of a FIFO or another special file).
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> entries;
  for (std::filesystem::recursive_directory_iterator it(folder), end; it != end; ++it) {
    struct stat status {};
    ::lstat(it->path().c_str(), &status);
    std::ostringstream entry;
    entry << std::oct << status.st_mode << std::dec << ' ' << status.st_uid << ':' << status.st_gid << ' ';
    if (S_ISLNK(status.st_mode)) {
      entry << std::filesystem::read_symlink(it->path()).string();
    } else if (S_ISREG(status.st_mode)) {
      std::ifstream file(it->path(), std::ios::binary);
      entry << std::string(std::istreambuf_iterator<char>(file), {});
    }
    entries[it->path().lexically_relative(folder).string()] = entry.str();
  }
  return entries;
}

// A tmpfs mounted on a folder, private to this test process (and the programs it starts) and gone with
// it. Mounting needs root with CAP_SYS_ADMIN; without it the tests that need one are skipped.
class TmpfsMount {
 public:
  // A tmpfs of `size` bytes, read-only when asked.
  TmpfsMount(const std::filesystem::path& where, std::size_t size_bytes, bool read_only) : where_(where) {
    std::filesystem::create_directories(where_);
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return;
    const std::string options = "size=" + std::to_string(size_bytes);
    mounted_ = mount("tmpfs", where_.c_str(), "tmpfs", read_only ? MS_RDONLY : 0, options.c_str()) == 0;
  }
  ~TmpfsMount() {
    if (mounted_) umount2(where_.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
};

}  // namespace e2e
