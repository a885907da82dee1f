/*
 * Appends rows to one table through a data set and passes texts its columns refused to a shared
 * ImportIssues. The open functions at the end decide which failures become a message or a false
 * result and which reach the caller.
 */
#include "common/row_writer.h"

#include "common/db_helpers.h"
#include "platform/db/error.h"
#include "platform/ui.h"

// Keeps only a pointer to the issues, which must outlive the writer because the destructor still
// uses them.
RowWriter::RowWriter(platform::db::Connection& connection, std::string_view table, ImportIssues& issues,
                     std::string_view order_column)
    : issues_(&issues) {
  rows_.open_table(connection, table, order_column, platform::db::RowMemory::kCurrentRow);
}

RowWriter::~RowWriter() {
  // Rows not yet posted are posted by the caller; what is left pending here belongs to a section
  // that ends by an error, whose transaction rolls back.
  if (rows_.state() == platform::db::DataSet::State::kEdit ||
      rows_.state() == platform::db::DataSet::State::kInsert)
    rows_.cancel();
  issues_->TakeUnconverted(rows_);
}

// The map is searched by string_view, so a key string is built only on a column's first use.
platform::db::Field RowWriter::Field(std::string_view column) {
  auto found = fields_.find(column);
  if (found != fields_.end()) return found->second;
  auto field = rows_.field(column);
  fields_.emplace(std::string(column), field);
  return field;
}

std::unique_ptr<RowWriter> OpenSectionTable(platform::db::Connection& connection, std::string_view table,
                                            ImportIssues& issues, std::string_view order_column) {
  try {
    return std::make_unique<RowWriter>(connection, table, issues, order_column);
  } catch (const platform::db::DbError& error) {
    if (error.disk_full()) throw;
    platform::ui::ShowMessage("打开库出错");
    return nullptr;
  }
}

bool OpenProjectTable(platform::db::Connection& connection, std::optional<RowWriter>& rows,
                      const std::string& file, std::string_view table, ImportIssues& issues) {
  if (!DbTableExists(file, table)) return false;
  if (!DbOpen(connection, file)) return false;
  // Emplacing destroys any writer already held; a DbError from the new one is not caught here.
  rows.emplace(connection, table, issues, "Sort");
  return true;
}
