// Writing rows into a table through a data set, with a record of the texts a column could not take.
//
// Errors: the writer throws platform::db::DbError (a missing table, a failed write); the Open*
// functions below turn a table that cannot be opened into the user's message and no writer, and let
// a full disk through as the DbError it is.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/import_issues.h"
#include "platform/db/connection.h"
#include "platform/db/data_set.h"

// A table opened through a data set for appending rows. Values are assigned as text and converted by
// the column's declared type; texts that a column could not take are handed to the issues when the
// writer finishes. Columns are looked up once and kept. Only the current row is held in memory
// (RowMemory::kCurrentRow): a section appends tens of thousands of rows and reads back few.
class RowWriter {
 public:
  // Opens the table (all rows, ordered by `order_column` when given). Throws DbError when the table
  // is missing.
  RowWriter(platform::db::Connection& connection, std::string_view table, ImportIssues& issues,
            std::string_view order_column = {});
  ~RowWriter();
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;

  void Append() { rows_.append(); }
  void Edit() { rows_.edit(); }
  // Assigns a text to a column of the current row (converted by its declared type).
  void Set(std::string_view column, std::string_view text) {
    Field(column).set_text(text);
    TakeUnconverted();
  }
  void SetNumber(std::string_view column, double value) { Field(column).set_double(value); }
  void SetInteger(std::string_view column, std::int64_t value) { Field(column).set_int64(value); }
  void Post() {
    rows_.post();
    TakeUnconverted();
  }
  bool HasColumn(std::string_view column) const { return rows_.has_field(column); }

  platform::db::DataSet& rows() { return rows_; }
  platform::db::Field Field(std::string_view column);

 private:
  // Hands the texts a column could not take to the issues while the element they came from is the
  // one being read.
  void TakeUnconverted() {
    if (!rows_.conversion_issues().empty()) issues_->TakeUnconverted(rows_);
  }

  platform::db::DataSet rows_;
  ImportIssues* issues_;
  std::map<std::string, platform::db::Field, std::less<>> fields_;
};

// Opens a table for a section loader as DbOpenTable does: a table that cannot be opened shows
// "打开库出错" and gives no writer, and the caller skips its section.
std::unique_ptr<RowWriter> OpenSectionTable(platform::db::Connection& connection, std::string_view table,
                                            ImportIssues& issues, std::string_view order_column = {});

// Opens a table of a project file on the connection for appending, in Sort order. False, without a
// message, when the file or the table is missing (an earlier step may not have made it); false with
// "打开库出错" when the file cannot be opened.
bool OpenProjectTable(platform::db::Connection& connection, std::optional<RowWriter>& rows,
                      const std::string& file, std::string_view table, ImportIssues& issues);
