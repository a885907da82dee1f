#include "common/db_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <vector>

#include "common/project_rights.h"
#include "platform/change_rights.h"
#include "platform/db/failure_vfs.h"
#include "platform/name_opener.h"
#include "platform/paths.h"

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

// What stands at a name that is no regular file: "a FIFO", "a folder", "a link", ...
std::string EntryKind(mode_t mode) {
  if (S_ISLNK(mode)) return "a link";
  const std::string kind = platform::KindOfEntry(mode);
  return kind.empty() ? "an entry" : kind;
}

// Who may take the journal away, so that the database is read without it.
std::string WhoMayRemoveJournal(const std::filesystem::path& journal, const struct stat& status) {
  const platform::PlannedChange removed{platform::Change::kRemoveTree, journal};
  const bool may = S_ISDIR(status.st_mode) ? !platform::FirstForbiddenChange({&removed, 1})
                                           : platform::MayRemoveEntry(journal, status.st_uid);
  if (may) return "this user may remove it";
  return "user " + platform::UserName(status.st_uid) + " (its owner) or the administrator may remove it";
}

}  // namespace

std::optional<std::string> UnusedJournalText(std::string_view database) {
  const std::filesystem::path journal = platform::ResolvePath(std::string(database) + "-journal");
  const std::string path = platform::PathText(journal);
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
  const std::string named = "the journal " + platform::ShownPath(path) + " is not used: ";
  const std::string way_on = "; " + WhoMayRemoveJournal(journal, status);
  if (!S_ISREG(status.st_mode))
    return named + "it is no file (" + EntryKind(status.st_mode) + " of user " +
           platform::UserName(status.st_uid) + ")" + way_on;
  // Only the database's writers leave a journal to roll back into it.
  if (!platform::db::detail::MayUseSideFileAt(path))
    return WithOwner(named + "it is another user's", journal) + ", who may not write the database" + way_on;
  if (BeginsAsNoJournal(path)) return named + "it is not a journal" + way_on;
  return std::nullopt;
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
