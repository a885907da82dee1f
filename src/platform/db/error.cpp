#include "platform/db/error.h"

#include <sqlite3.h>

namespace platform::db {

bool DbError::disk_full() const { return (code_ & 0xFF) == SQLITE_FULL; }

bool IsDiskFull(const std::exception& error) {
  const auto* db_error = dynamic_cast<const DbError*>(&error);
  return db_error != nullptr && db_error->disk_full();
}

}  // namespace platform::db
