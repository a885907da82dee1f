/*
 * Lets tests compare whole folder trees and build tar archives byte by byte. A snapshot turns a
 * tree into a map, so two states can be checked with a plain comparison. The tar writer emits a
 * header block per entry, then the padded data of regular files, and closes with two zero blocks.
 */
#include "conversion_fixtures.h"

#include <cstdio>
#include <cstring>

#include "fixtures/scratch_folder.h"

namespace conversion_fixtures {

namespace fs = std::filesystem;

std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  std::error_code ec;
  // An error ends the walk and keeps what was gathered, so a missing root gives the same empty map
  // as an empty folder.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().lexically_relative(root).generic_string();
    fs::file_status status = it->symlink_status();
    if (fs::is_symlink(status))
      entries[name] = "-> " + fs::read_symlink(it->path()).string();
    else if (fs::is_directory(status))
      entries[name] = "<dir>";
    else
      entries[name] = fixtures::ReadFile(it->path());
  }
  return entries;
}

int StagingLeft(const fs::path& folder) {
  int count = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().starts_with(".kdxml-unpack-")) ++count;
  return count;
}

namespace {

void Octal(char* field, std::size_t width, unsigned long value) {
  // Writes width - 1 zero-padded digits and a closing NUL: 0644 in 8 bytes becomes 0000644.
  std::snprintf(field, width, "%0*lo", static_cast<int>(width - 1), value);
}

}  // namespace

void WriteTar(const fs::path& file, const std::vector<TarEntry>& entries) {
  std::string bytes;
  for (const TarEntry& entry : entries) {
    char header[512] = {};
    std::memcpy(header, entry.name.data(), std::min<std::size_t>(entry.name.size(), 100));
    Octal(header + 100, 8, entry.type == '5' ? 0755 : 0644);
    Octal(header + 108, 8, 0);
    Octal(header + 116, 8, 0);
    Octal(header + 124, 12, entry.type == '0' ? entry.data.size() : 0);
    Octal(header + 136, 12, 1700000000);
    header[156] = entry.type;
    std::memcpy(header + 157, entry.link.data(), std::min<std::size_t>(entry.link.size(), 100));
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    // The checksum counts its own field as eight blanks, so this and the sum must follow the
    // writing of the other fields.
    std::memset(header + 148, ' ', 8);
    unsigned long sum = 0;
    for (unsigned char c : header) sum += c;
    std::snprintf(header + 148, 8, "%06lo", sum);
    bytes.append(header, sizeof header);
    if (entry.type == '0') {
      bytes += entry.data;
      // Pads to a full block: 1 byte of data needs 511 zeros, 512 bytes need none.
      bytes.append((512 - entry.data.size() % 512) % 512, '\0');
    }
  }
  bytes.append(1024, '\0');
  fixtures::WriteFile(file, bytes);
}

}  // namespace conversion_fixtures
