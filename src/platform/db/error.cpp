/*
 * Puts database failures into words and sorts them by SQLite result code. A reason, such as one
 * DbFailureReason gives, is joined by DbError::OfFile to the owner and file, and is also kept
 * apart in the error. The owner is a thread-local text that DbOwner scopes swap in and out, so a
 * message names the owner in place when it is built, which must therefore happen inside the scope.
 */
#include "platform/db/error.h"

#include <sqlite3.h>

#include <utility>

#include "platform/shared_folders/paths.h"

namespace platform::db {

namespace {

thread_local std::string current_owner;

// The text after `prefix` when `text` starts with it.
bool After(std::string_view text, std::string_view prefix, std::string_view& rest) {
  if (!text.starts_with(prefix)) return false;
  rest = text.substr(prefix.size());
  return true;
}

}  // namespace

DbError DbError::OfFile(std::string_view file, std::string reason, int code, std::string statement) {
  // Built before `reason` is moved from, as the message needs its text too.
  std::string message = DbFailureText(file, reason);
  return DbError(Reasoned{}, message, code, std::move(reason), std::move(statement));
}

bool DbError::disk_full() const { return (code_ & 0xFF) == SQLITE_FULL; }

bool IsDiskFull(const std::exception& error) {
  const auto* db_error = dynamic_cast<const DbError*>(&error);
  return db_error != nullptr && db_error->disk_full();
}

bool IsDiskFailure(const std::exception& error) {
  const auto* db_error = dynamic_cast<const DbError*>(&error);
  if (db_error == nullptr) return false;
  // The low byte is the primary code, so extended codes match as well: 778 (a failed write) & 0xFF
  // is 10, SQLITE_IOERR.
  switch (db_error->code() & 0xFF) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
      return true;
    default:
      return false;
  }
}

std::string DbFailureReason(int code, std::string_view sqlite_text) {
  switch (code & 0xFF) {
    case SQLITE_NOTADB:
      return "不是数据库文件";
    case SQLITE_CORRUPT:
      return "数据库文件已损坏";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "数据库正被占用";
    case SQLITE_CANTOPEN:
      return "无法打开文件";
    case SQLITE_READONLY:
      return "数据库为只读";
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return "没有访问权限";
    case SQLITE_IOERR:
      return "磁盘读写错误";
    case SQLITE_FULL:
      return "磁盘空间不足";
    case SQLITE_NOMEM:
      return "内存不足";
    default:
      break;
  }
  // The codes left here, SQLITE_ERROR above all, cover many failures, so only SQLite's text tells
  // them apart.
  std::string_view rest;
  if (After(sqlite_text, "no such table: ", rest)) return "缺少表 " + std::string(rest);
  if (After(sqlite_text, "no such column: ", rest)) return "缺少列 " + std::string(rest);
  if (After(sqlite_text, "table ", rest)) {
    // "table A has no column named B" yields A and B; other texts that begin with "table " fall
    // through and are returned whole.
    const size_t has_no = rest.find(" has no column named ");
    if (has_no != std::string_view::npos)
      return "表 " + std::string(rest.substr(0, has_no)) + " 缺少列 " +
             std::string(rest.substr(has_no + std::string_view(" has no column named ").size()));
  }
  // "near "…": syntax error" quotes the statement: only the kind of failure is said.
  if (sqlite_text.starts_with("near ") || sqlite_text.empty()) return sqlite3_errstr(code);
  return std::string(sqlite_text);
}

// The previous owner is kept here for the destructor to put back, so scopes must end in reverse
// order, on the thread that began them.
DbOwner::DbOwner(std::string owner) : outer_(std::exchange(current_owner, std::move(owner))) {}
DbOwner::~DbOwner() { current_owner = std::move(outer_); }
const std::string& DbOwner::Current() { return current_owner; }

std::string DbPlaceText(std::string_view owner, std::string_view file, std::string_view table) {
  return "（" + (owner.empty() ? std::string() : std::string(owner) + "：") +
         (file.empty() ? std::string("数据库") : ShownPath(file)) +
         (table.empty() ? std::string() : "，表“" + std::string(table) + "”") + "）";
}

std::string DbFailureText(std::string_view file, std::string_view reason) {
  return DbFailureText(DbOwner::Current(), file, reason);
}

std::string DbFailureText(std::string_view owner, std::string_view file, std::string_view reason) {
  // With an owner but no file the place is still given, with "数据库" standing for the file.
  const std::string place = file.empty() && owner.empty() ? std::string() : DbPlaceText(owner, file);
  return "数据库出错" + place + "：" + std::string(reason);
}

}  // namespace platform::db
