// A data set: the rows of a table or query held in memory, walked with first/next/eof, searched with
// locate, and changed with append/edit/post/delete, each change written back to the file by rowid.
// A table opened with RowMemory::kCurrentRow keeps only the rowids of its rows and the values of the
// current one; a table that is mostly appended to then needs little memory per row, and one opened
// with RowMemory::kAppendOnly none.
//
// Typical use:
//   DataSet rows;
//   rows.open_table(connection, "清单表", "Sort");
//   Field name = rows.field("名称");           // a handle: keep it for the whole loop
//   for (rows.first(); !rows.eof(); rows.next()) use(name.as_text());
//   rows.append(); name.set_text("土方"); rows.post();
//
// A text assigned with set_text is converted by the column's declared type (see ConvertText): a text
// that a numeric column cannot take is stored as no value and recorded in conversion_issues(), so
// that the caller can report it. Navigating or appending while a row is being edited posts it first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/db/column_type.h"
#include "platform/db/connection.h"
#include "platform/db/value.h"

namespace platform::db {

struct FieldDef {
  std::string name;
  std::string declared_type;  // as declared in the table, "" for expressions
  ColumnType type;
  bool has_default = false;     // the table gives the column a default value
  bool is_rowid_alias = false;  // INTEGER PRIMARY KEY
};

// A text that the column's type could not take, stored as no value instead.
struct ConversionIssue {
  std::string field;
  std::string text;
};

class DataSet;

// What a data set opened on a table keeps in memory.
enum class RowMemory {
  kAllRows,     // every row's values, read when the table is opened (a snapshot)
  kCurrentRow,  // the rowids, and the values of the current row only; another row is read from the
                // file again when it becomes current, so it shows what the file holds then
  kAppendOnly,  // only the row being appended, or the one posted last until the next append: the
                // table's rows are not read when it opens and a posted row is not kept, so a loader
                // that appends to a large table and reads none back opens it in constant time and
                // holds one row however many it writes
};

// A field of a data set, always read and written at the data set's current row. Cheap to copy; valid
// while its data set stays open with the same columns.
class Field {
 public:
  Field(DataSet& data_set, int index) : data_set_(&data_set), index_(index) {}

  const std::string& name() const;
  const FieldDef& def() const;
  // The declared size of a string column, else 0.
  int size() const { return def().type.size; }

  // The value at the current row; no value when there is no current row.
  const Value& value() const;
  bool is_null() const { return value().is_null(); }
  std::string as_text() const { return value().as_text(); }
  double as_double() const { return value().as_double(); }
  std::int64_t as_int64() const { return value().as_int64(); }
  bool as_bool() const { return value().as_bool(); }

  // Setters need the data set in edit or insert state (DbError otherwise).
  void set_text(std::string_view text);  // converted by the declared type
  void set_double(double value);
  void set_int64(std::int64_t value);
  void set_bool(bool value);
  void set_null();
  void set_value(Value value);  // stored as given, no conversion

 private:
  DataSet* data_set_;
  int index_;
};

class DataSet {
 public:
  enum class State { kInactive, kBrowse, kEdit, kInsert };

  DataSet() = default;
  ~DataSet();
  DataSet(const DataSet&) = delete;
  DataSet& operator=(const DataSet&) = delete;

  // Reads the whole table, ordered by the column when one is given; the rows can be changed. The SQL
  // text kept is SELECT * FROM "table" [order by "column"]. DbError when the table or the column does
  // not exist (the data set stays closed). A view opens read-only and keeps all its rows.
  void open_table(Connection& connection, std::string_view table, std::string_view order_column = {},
                  RowMemory memory = RowMemory::kAllRows);
  // Reads the rows of any query with the values bound to its positions; the rows are read-only.
  void open(Connection& connection, std::string_view sql, std::vector<Value> values = {});
  // Reads again with the kept SQL text and connection (the connection reconnects to its file when
  // closed); DbError when there is nothing to open.
  void open();
  // Drops the rows (a pending edit is discarded); the SQL text, table and connection are kept.
  void close();

  bool is_open() const { return state_ != State::kInactive; }
  State state() const { return state_; }
  const std::string& sql() const { return sql_; }
  // The table opened with open_table, "" for a query.
  const std::string& table() const { return table_; }
  bool writable() const { return writable_; }
  // The connection the data set was last opened on (nullptr when none or when it was destroyed).
  Connection* connection() const { return connection_; }

  // Fields: names are matched without regard to ASCII case.
  int field_count() const { return static_cast<int>(fields_.size()); }
  const FieldDef& field_def(int index) const { return fields_.at(static_cast<size_t>(index)); }
  int field_index(std::string_view name) const;  // -1 when there is none
  // Names the data set's columns: it changes at every open and close and is never the same for two
  // openings in the process, so a caller that keeps a column's position keeps this with it.
  std::uint64_t columns_id() const { return columns_id_; }
  bool has_field(std::string_view name) const { return field_index(name) >= 0; }
  Field field(std::string_view name);  // DbError when there is none
  Field field(int index);

  // Navigation. eof() is true on an empty data set and after next() on the last row.
  int record_count() const { return static_cast<int>(rows_.size()); }
  int position() const { return current_; }  // 0-based; -1 when there are no rows
  bool eof() const { return eof_ || rows_.empty(); }
  void first();
  void next();
  void prior();
  void last();
  void move_to(int position);
  // Moves to the first row whose field equals the value exactly (texts byte for byte, numbers by
  // value; an empty text also matches no value in a text field); false and no move when none does.
  bool locate(std::string_view field_name, const Value& value);

  // Editing, written back to the file: append adds a row at the end; edit starts changing the current
  // row (on an empty data set it appends); post writes the changed fields (INSERT or UPDATE by rowid);
  // cancel undoes the pending change; delete_row deletes the current row from the file and the data
  // set. DbError on a read-only data set or when the write fails (the row stays in its state then).
  void append();
  void edit();
  void post();
  void cancel();
  void delete_row();

  // Blob fields: the field's bytes written to a file (no value writes an empty file), or a file's
  // bytes read into the field (edit or insert state). DbError when the file cannot be written or read.
  void save_blob_to_file(std::string_view field_name, std::string_view file);
  void load_blob_from_file(std::string_view field_name, std::string_view file);

  const std::vector<ConversionIssue>& conversion_issues() const { return issues_; }
  void clear_conversion_issues() { issues_.clear(); }
  // A text that a field's column could not take on a write made outside the data set (by SQL that
  // converts as set_text does), recorded as set_text records its own.
  void note_conversion_issue(ConversionIssue issue) { issues_.push_back(std::move(issue)); }

 private:
  friend class Field;
  friend class Connection;
  struct Row {
    std::int64_t rowid = 0;
    std::vector<Value> values;  // empty while not held in memory (RowMemory::kCurrentRow)
  };
  // A prepared INSERT or UPDATE for one set of changed columns, kept while the data set is open.
  struct WriteStatement {
    std::vector<char> columns;
    Statement statement;
  };

  void attach_to(Connection& connection);
  void detach_connection();
  void read_rows(Statement& statement, int first_column, bool keep_values);
  void read_table_info();
  void check_browse();
  void require_writable() const;
  // The failure of a field the data set does not have, naming its file and table.
  DbError missing_field(std::string_view name) const;
  void set_field(int index, Value value);
  const Value& current_value(int index);
  bool keeps_current_row_only() const { return memory_ != RowMemory::kAllRows && writable_; }
  void set_current(int position);
  Statement& row_by_rowid();
  void read_row(std::int64_t rowid, std::vector<Value>& values);
  std::vector<Value>& load_row(Row& row);
  const std::vector<Value>& row_values(size_t position, std::vector<Value>& scratch);
  Statement& write_statement(std::vector<WriteStatement>& kept, bool insert);
  void post_insert();
  void post_update();

  Connection* connection_ = nullptr;
  std::string sql_;
  std::string table_;
  std::string order_column_;
  std::vector<Value> values_;
  RowMemory memory_ = RowMemory::kAllRows;
  bool writable_ = false;

  State state_ = State::kInactive;
  // Field names compared without regard to ASCII case, looked up without a copy of the name asked.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const;
  };
  struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  // A field name asked before and its position: a caller asks for the same few names row after row.
  struct AskedName {
    std::string name;
    int index = -1;
  };
  static constexpr std::size_t kAskedNames = 32;
  int find_field(std::string_view name) const;
  void forget_fields();

  std::vector<FieldDef> fields_;
  std::uint64_t columns_id_ = 0;
  std::unordered_map<std::string, int, NameHash, NameEqual> index_by_name_;
  mutable std::array<AskedName, kAskedNames> asked_names_;
  std::vector<Row> rows_;
  int current_ = -1;
  bool eof_ = true;
  std::vector<Value> saved_values_;  // the row before edit(), for cancel()
  std::vector<char> modified_;       // per field; bytes, so that sets of columns compare as memory
  std::vector<ConversionIssue> issues_;
  std::vector<WriteStatement> inserts_;
  std::vector<WriteStatement> updates_;
  Statement reread_;                 // the row by rowid, for rows not held in memory
  std::vector<Value> spare_values_;  // a released row's values, reused by the next append
};

}  // namespace platform::db
