#include "hostgen/recalc/recalc_working_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "common/project_rights.h"
#include "hostgen/common/hostgen_error.h"
#include "platform/shared_folders/crash_points.h"
#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/file_replace.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/new_files.h"
#include "platform/shared_folders/opened_path.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"

namespace hostgen {

const char* const kRecalcFolderPrefix = kRecalculationScratchPrefix.data();

namespace {

namespace fs = std::filesystem;
using platform::db::Connection;

// Everything a database holds: its schema and every row with its rowid, values tagged by type.
std::string DatabaseContent(const fs::path& file) {
  Connection db;
  db.open(platform::PathText(file), platform::db::OpenMode::kReadOnly);
  std::string content;
  auto append = [&content](const platform::db::Value& value) {
    content += std::to_string(value.storage().index()) + ":" + value.as_text() + "\x1f";
  };
  auto schema = db.prepare("SELECT type, name, sql FROM sqlite_master ORDER BY type, name");
  std::vector<std::string> tables;
  while (schema.step()) {
    for (int i = 0; i < 3; ++i) append(schema.column(i));
    content += "\n";
    if (schema.column(0).as_text() == "table") tables.push_back(schema.column(1).as_text());
  }
  for (const auto& table : tables) {
    auto rows =
        db.prepare("SELECT rowid, * FROM " + platform::db::QuoteIdentifier(table) + " ORDER BY rowid");
    while (rows.step()) {
      for (int i = 0; i < rows.column_count(); ++i) append(rows.column(i));
      content += "\n";
    }
  }
  return content;
}

// The reason in words, a full disk with the folder whose disk it is.
std::string ReasonIn(int error, const fs::path& folder) {
  return platform::SystemReasonText(error) +
         (error == ENOSPC ? " (the disk of " + platform::PathText(folder) + " is full)" : std::string());
}

// Copies the file `source` into the open file `into`: 0, or the errno of the step that failed. A
// missing source gives an empty copy.
int CopyInto(const fs::path& source, int into) {
  const int from = platform::OpenFile(source, O_RDONLY);
  if (from < 0) return errno == ENOENT ? 0 : errno;
  const int error = platform::CopyContent(from, into);
  ::close(from);
  return error;
}

// The private folder as this process made it (this user's, closed to everyone else), opened: a link, or
// a folder of another user or open to others, put at its name meanwhile is refused (-1).
int OpenOwnFolder(const fs::path& folder) {
  const int descriptor =
      platform::OpenName(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, platform::Expect::kFolder)
          .descriptor.release();
  struct stat status {};
  if (descriptor >= 0 && ::fstat(descriptor, &status) == 0 && status.st_uid == ::geteuid() &&
      (status.st_mode & 077) == 0)
    return descriptor;
  if (descriptor >= 0) ::close(descriptor);
  return -1;
}

}  // namespace

RecalcWorkingCopy::RecalcWorkingCopy(fs::path original)
    : original_(std::move(original)), folder_(kRecalcFolderPrefix, original_.parent_path()) {
  const fs::path beside = original_.parent_path();
  const std::string cannot_copy = "cannot copy " + platform::PathText(original_) +
                                  " into a working copy in " + platform::PathText(beside) + ": ";
  if (folder_.path().empty()) throw HostgenError(cannot_copy + ReasonIn(errno, beside));
  const int folder = OpenOwnFolder(folder_.path());
  if (folder < 0)
    throw HostgenError(cannot_copy + "its private folder " + platform::PathText(folder_.path()) +
                       " was moved or replaced meanwhile");
  // The copy is made through the folder as opened, whatever stands at its name now; its name is new and
  // nobody else may list the folder, so nothing put at the folder's name later holds a file of that name.
  const platform::NewFile made = platform::MakeNewSiblingAt(folder, platform::PathText(original_.filename()), ".recalc");
  // The folder's own path, as SQLite names its files in its messages.
  const fs::path folder_path = platform::RealPathOfOpened(folder, folder_.path());
  ::close(folder);
  if (made.descriptor < 0) throw HostgenError(cannot_copy + ReasonIn(made.error, beside));
  copy_ = (folder_path.empty() ? folder_.path() : folder_path) / made.path.filename();
  int error = CopyInto(original_, made.descriptor);
  // A copy cut short is told by what cut it, asked while the part copied is still there.
  if (error != 0) error = platform::CopyFailureCause(error, beside);
  if (::close(made.descriptor) != 0 && error == 0) error = errno;
  if (error != 0) throw HostgenError(cannot_copy + ReasonIn(error, beside));
}

RecalcWorkingCopy::~RecalcWorkingCopy() { db_.close(); }

void RecalcWorkingCopy::RefuseFolderMovedAway() const {
  const int folder = OpenOwnFolder(folder_.path());
  if (folder >= 0) {
    ::close(folder);
    return;
  }
  throw HostgenError("cannot work on the copy of " + platform::PathText(original_) + ": its private folder " +
                     platform::PathText(folder_.path()) + " was moved or replaced meanwhile");
}

Connection& RecalcWorkingCopy::db() {
  if (!db_.is_open()) {
    try {
      // Its messages name the database it stands for.
      db_.open(platform::PathText(copy_), platform::db::OpenMode::kExisting, platform::PathText(original_));
    } catch (const platform::db::DbError&) {
      // Opened where another user moved the folder, or put something at its name: told as such.
      RefuseFolderMovedAway();
      throw;
    }
    // A working copy replaces nothing until it is complete: no sync, and its journal in memory, so that
    // the copy is the only file in its folder.
    db_.exec("PRAGMA synchronous=OFF");
    db_.exec("PRAGMA journal_mode=MEMORY");
  }
  return db_;
}

void RecalcWorkingCopy::CompareWithOriginal() {
  db_.close();
  RefuseFolderMovedAway();
  differs_ = !fs::exists(original_) || DatabaseContent(original_) != DatabaseContent(copy_);
}

void RecalcWorkingCopy::Replace() {
  if (!differs_) throw std::logic_error("the copy of " + platform::PathText(original_) + " was never compared");
  if (!*differs_) return;
  RefuseFolderMovedAway();
  platform::CrashPoint();
  int error = 0;
  try {
    // Through the folders the opener walked to: never over a name another user's link leads to.
    error = platform::RenameEntry(copy_, original_);
  } catch (const platform::OpenRefused& refused) {
    throw HostgenError("cannot replace " + platform::PathText(original_) + ": " + refused.what());
  }
  if (error == 0) return;
  RefuseFolderMovedAway();
  throw HostgenError("cannot replace " + platform::PathText(original_) + ": " + ReasonIn(error, original_.parent_path()));
}

}  // namespace hostgen
