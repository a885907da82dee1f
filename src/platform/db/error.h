// The failure of the data-access layer: an "error of the platform". Helpers that catch database
// failures catch this type; everything else lets it travel to the command or export boundary.
//
// Its message is the text a user may see: a database that cannot be read or written is named by
// whose it is (DbOwner), its file and the reason in words ("不是数据库文件", "缺少表 工料机"); the SQL
// text that failed never enters it and is kept apart (statement()) for a log or a test.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace platform::db {

class DbError : public std::runtime_error {
 public:
  // A failure with a text of its own (the layer's, or a caller's that names the file already), and the
  // SQL text that failed, if any, kept apart from it.
  explicit DbError(const std::string& message, int code = 0, std::string statement = {})
      : std::runtime_error(message), code_(code), reason_(message), statement_(std::move(statement)) {}
  // A failure of the database `file` ("" for none): the message names the owner alive on the thread,
  // the file and the reason, as DbFailureText does.
  static DbError OfFile(std::string_view file, std::string reason, int code = 0, std::string statement = {});

  // The SQLite result code, 0 when the failure is the layer's own.
  int code() const { return code_; }
  // True when SQLite could not write because the disk (or the file system's quota) is full.
  bool disk_full() const;
  // Why, in words, without the file ("缺少表 工料机"); the whole message for a text of its own.
  const std::string& reason() const { return reason_; }
  // The SQL text whose preparation or run failed, "" for none: a detail for a log or a test, never
  // shown to a user.
  const std::string& statement() const { return statement_; }

 private:
  struct Reasoned {};
  DbError(Reasoned, const std::string& message, int code, std::string reason, std::string statement)
      : std::runtime_error(message),
        code_(code),
        reason_(std::move(reason)),
        statement_(std::move(statement)) {}
  int code_;
  std::string reason_;
  std::string statement_;
};

// True when the error is a DbError of a full disk. Helpers that turn a failed step into a message and
// go on rethrow such an error: no later write of the same operation can succeed either.
bool IsDiskFull(const std::exception& error);
// True when the error is a DbError of the disk under the database (full, an I/O error, read-only, a file
// that cannot be opened): the place the database lies in is at fault, not what was being written.
bool IsDiskFailure(const std::exception& error);

// The reason of a failed SQLite call in words, from its result code and its own text: "不是数据库文件",
// "数据库文件已损坏", "缺少表 X", "缺少列 X", "表 X 缺少列 Y", "数据库正被占用", ...; SQLite's own text
// where it names no statement and has no words of ours.
std::string DbFailureReason(int code, std::string_view sqlite_text);

// While one is alive on the thread, the databases opened belong to `owner` ("单位工程 51"): the
// messages that name a database name the owner before its file. The scopes nest; the innermost
// names the owner.
class DbOwner {
 public:
  explicit DbOwner(std::string owner);
  ~DbOwner();
  DbOwner(const DbOwner&) = delete;
  DbOwner& operator=(const DbOwner&) = delete;

  // The owner the innermost scope alive on the thread names; "" for none.
  static const std::string& Current();

 private:
  std::string outer_;
};

// Where a database message points: "（单位工程 51：/…/51/汇总库.DB，表“预算_税前表”）", the owner and the
// table left out when empty, "数据库" for a file of no name.
std::string DbPlaceText(std::string_view owner, std::string_view file, std::string_view table = {});

// The message of a failed database: "数据库出错（单位工程 41：/…/41/工程库.DB）：缺少表 工料机", the owner
// the innermost DbOwner names.
std::string DbFailureText(std::string_view file, std::string_view reason);
// The same for a database whose owner the caller names.
std::string DbFailureText(std::string_view owner, std::string_view file, std::string_view reason);

}  // namespace platform::db
