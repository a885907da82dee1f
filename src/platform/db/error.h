// The failure of the data-access layer: an "error of the platform". Helpers that catch database
// failures catch this type; everything else lets it travel to the command or export boundary.
#pragma once

#include <stdexcept>
#include <string>

namespace platform::db {

class DbError : public std::runtime_error {
 public:
  explicit DbError(const std::string& message, int code = 0) : std::runtime_error(message), code_(code) {}
  // The SQLite result code, 0 when the failure is the layer's own.
  int code() const { return code_; }
  // True when SQLite could not write because the disk (or the file system's quota) is full.
  bool disk_full() const;

 private:
  int code_;
};

// True when the error is a DbError of a full disk. Helpers that turn a failed step into a message and
// go on rethrow such an error: no later write of the same operation can succeed either.
bool IsDiskFull(const std::exception& error);

}  // namespace platform::db
