// The copy of a database that the host's recalculation works on before it takes the database's place.
// The database's folder (a project or unit folder) may be written by other users of the program
// folder, who could rename a link or a file of theirs over any name they can see there while the
// recalculation works; so the copy is made in a private folder of this process beside the database
// (mode 0700: nobody else may list it or replace a name in it), under a name nobody can know (made new
// through the private folder as this process opened it), and the copy is only ever reached through
// that folder. Another user may still move the private folder itself and put something at its name:
// what lies there then holds no file of the copy's name, and the work fails rather than reach it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "conversion/private_folder.h"
#include "platform/db/connection.h"

namespace hostgen {

class RecalcWorkingCopy {
 public:
  // Copies `original` (none: an empty copy) into a new private folder beside it. Throws HostgenError
  // naming the original and the reason when the folder or the copy cannot be made, a full disk told as
  // "磁盘空间不足" with the folder whose disk it is; nothing made is left.
  explicit RecalcWorkingCopy(std::filesystem::path original);
  ~RecalcWorkingCopy();
  RecalcWorkingCopy(const RecalcWorkingCopy&) = delete;
  RecalcWorkingCopy& operator=(const RecalcWorkingCopy&) = delete;

  // The connection on the copy, opened at the first call; its messages name the original.
  platform::db::Connection& db();
  void Close() { db_.close(); }
  const std::filesystem::path& copy() const { return copy_; }
  const std::filesystem::path& original() const { return original_; }

  // Closes the copy and compares its content with the original's, read as it now is (through the data
  // layer, which looks at a journal beside it). Done for every copy before the project is marked, so
  // that an original that cannot be read stops the recalculation while nothing has been changed.
  void CompareWithOriginal();
  // Renames the copy over the original when CompareWithOriginal found them different: a rename, which
  // reads nothing of the original nor of a journal beside it. The private folder goes with the object.
  void Replace();

 private:
  // Throws HostgenError when the private folder at its name is no longer the one made (moved away, or
  // replaced by a link or another user's folder).
  void RefuseFolderMovedAway() const;

  std::filesystem::path original_;
  conversion::PrivateFolder folder_;
  std::filesystem::path copy_;
  platform::db::Connection db_;
  std::optional<bool> differs_;  // set by CompareWithOriginal
};

// The start of the name of a private folder of a recalculation ("<prefix><pid>-XXXXXX"): scratch, no
// part of the project; what a killed recalculation left is removed by the next one of that folder.
extern const char* const kRecalcFolderPrefix;

}  // namespace hostgen
