#include "common/db_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/db/side_files.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"

namespace {

// The first bytes of every rollback journal SQLite writes.
constexpr std::array<unsigned char, 8> kJournalMagic = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

// Whether the file begins as no journal does. One that begins with a zero byte is one SQLite passes
// over (a journal emptied at its commit), and one this user cannot read is left to the data layer.
bool BeginsAsNoJournal(const std::string& path) {
  const platform::OpenedName opened = platform::OpenName(path, O_RDONLY | O_NOFOLLOW);
  if (!opened) return false;
  std::array<unsigned char, kJournalMagic.size()> head{};
  const ssize_t read = ::read(opened.descriptor.get(), head.data(), head.size());
  if (read <= 0 || head[0] == 0) return false;
  return read < static_cast<ssize_t>(head.size()) ||
         std::memcmp(head.data(), kJournalMagic.data(), head.size()) != 0;
}

}  // namespace

std::optional<std::string> UnusedJournalText(std::string_view database) {
  const std::string path = platform::PathText(platform::ResolvePath(std::string(database) + "-journal"));
  // Another user's, or no file: the data layer's own judgement and words.
  if (std::optional<std::string> refused = platform::db::RefusedSideFileText(path)) return refused;
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !BeginsAsNoJournal(path)) return std::nullopt;
  return platform::db::SideFileNotUsedText(path, status, "it is not a journal");
}

std::string WithUnusedJournal(std::string_view message, std::string_view database) {
  const std::optional<std::string> journal = UnusedJournalText(database);
  return journal ? std::string(message) + "（" + *journal + "）" : std::string(message);
}

std::optional<std::string> FirstUnusedJournal(std::span<const std::filesystem::path> databases) {
  for (const std::filesystem::path& database : databases)
    if (std::optional<std::string> journal = UnusedJournalText(platform::PathText(database))) return journal;
  return std::nullopt;
}
