/*
 * Loads the rows of a table or query through SQLite, lets a caller walk and change them, and
 * writes each change back with a prepared statement. open() fills fields_ and rows_ and enters
 * kBrowse. edit() and append() move on to kEdit or kInsert, where the Field setters store into the
 * current row and mark the column in modified_; post() builds its SQL from those marks. Navigation
 * and locate() first run check_browse(), which posts a pending change. A Field holds just a column
 * position, so its value comes through current_value(), which may fetch the row from the file.
 */
#include "platform/db/data_set.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/shared_folders/paths.h"
#include "platform/text.h"

namespace platform::db {
namespace {

// Has static storage so that current_value() can return a reference even when there is no current
// row.
const Value kNoValue;

// The select of a whole table, ordered by the column when one is given.
std::string TableSelect(std::string_view columns, std::string_view table, std::string_view order_column) {
  std::string sql = "SELECT " + std::string(columns) + " FROM " + QuoteIdentifier(table);
  if (!order_column.empty()) sql += " order by " + QuoteIdentifier(order_column);
  return sql;
}

// Locate's comparison: texts byte for byte, numbers by value, a number against a text by the text's
// number.
bool Matches(const Value& stored, const Value& search, bool text_field) {
  if (search.is_null()) return stored.is_null();
  if (search.is_text()) {
    const auto& text = std::get<std::string>(search.storage());
    if (stored.is_text() || (text_field && stored.is_null())) return stored.as_text() == text;
    if (stored.is_blob()) return std::get<Blob>(stored.storage()).bytes == text;
    double number = 0.0;
    // The text must parse as a number to match one: a search for "2.5" finds a stored 2.5, while
    // "abc" finds no number.
    return stored.is_number() && ParseDouble(text, number) && number == stored.as_double();
  }
  // Whole numbers are compared before the conversion to double below, which would merge large
  // neighbours: 9007199254740992 and 9007199254740993 become the same double.
  if (search.is_int() && stored.is_int()) return stored == search;
  if (search.is_number()) {
    double number = 0.0;
    if (stored.is_number()) return stored.as_double() == search.as_double();
    return stored.is_text() && ParseDouble(stored.as_text(), number) && number == search.as_double();
  }
  return stored == search;
}

// SQLite's order of two values of a column under the BINARY collation: no value first, then numbers
// by value (whole and real numbers compared exactly), then texts, then blobs, both byte for byte.
int CompareAsSqlite(const Value& a, const Value& b) {
  // Values of different rank are ordered by rank alone, so the number 10 sorts before the text
  // "1". Past the rank check both values are of one kind, which the std::get calls below rely on.
  const auto rank = [](const Value& value) {
    return value.is_null() ? 0 : value.is_number() ? 1 : value.is_text() ? 2 : 3;
  };
  const int rank_a = rank(a);
  const int rank_b = rank(b);
  if (rank_a != rank_b) return rank_a < rank_b ? -1 : 1;
  if (rank_a == 0) return 0;
  if (rank_a == 1) {
    if (a.is_int() && b.is_int()) {
      const std::int64_t x = std::get<std::int64_t>(a.storage());
      const std::int64_t y = std::get<std::int64_t>(b.storage());
      return x < y ? -1 : x > y ? 1 : 0;
    }
    const auto number = [](const Value& value) {
      return value.is_int() ? static_cast<long double>(std::get<std::int64_t>(value.storage()))
                            : static_cast<long double>(std::get<double>(value.storage()));
    };
    const long double x = number(a);
    const long double y = number(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  const std::string& x = rank_a == 2 ? std::get<std::string>(a.storage()) : std::get<Blob>(a.storage()).bytes;
  const std::string& y = rank_a == 2 ? std::get<std::string>(b.storage()) : std::get<Blob>(b.storage()).bytes;
  // memcmp compares bytes as unsigned, so UTF-8 bytes above 127 sort after ASCII. Only the shared
  // length is compared; when that part is equal the shorter value comes first, "ab" before "abc".
  const int bytes = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
  if (bytes != 0) return bytes < 0 ? -1 : 1;
  return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

// Whether a table's rows can be put in the column's order after reading them: the column compares
// texts byte for byte (BINARY) and is one of the columns read. DbError when the table lacks the column.
bool SortsInMemory(Connection& connection, const std::string& table, const std::string& column,
                   const std::string& sql) {
  if (column.empty()) return false;
  const char* collation = nullptr;
  // SQLite reports an error here for an unknown table or column, and it also accepts the rowid
  // names, which is why they are sorted out separately below. A false result makes open() leave
  // the ordering to SQL.
  if (sqlite3_table_column_metadata(connection.handle(), nullptr, table.c_str(), column.c_str(), nullptr, &collation,
                                    nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw DbError::OfFile(connection.shown_file(), "表 " + table + " 缺少列 " + column, 0, sql);
  }
  // The rowid under its own names is no column of "*".
  for (const char* rowid : {"rowid", "oid", "_rowid_"})
    if (EqualsIgnoreAsciiCase(column, rowid)) return false;
  return collation && sqlite3_stricmp(collation, "BINARY") == 0;
}

}  // namespace

// ---- Field ----

const std::string& Field::name() const { return def().name; }
const FieldDef& Field::def() const { return data_set_->field_def(index_); }
const Value& Field::value() const { return data_set_->current_value(index_); }

// The recorded issue carries the text as the caller gave it, because the stored value no longer
// shows it.
void Field::set_text(std::string_view text) {
  bool converted = true;
  Value value = ConvertText(def().type.storage, text, &converted);
  if (!converted) data_set_->issues_.push_back({name(), std::string(text)});
  data_set_->set_field(index_, std::move(value));
}

void Field::set_double(double value) {
  switch (def().type.storage) {
    case Storage::kInteger:
      // The limit lies just below the int64 maximum of about 9.22e18, so llround cannot overflow,
      // and NaN and infinities are refused with it. Halves round away from zero: 2.5 is stored as
      // 3 and -2.5 as -3.
      if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        throw DbError(FormatNumber(value) + " does not fit the integer field " + name());
      return set_value(Value(static_cast<std::int64_t>(std::llround(value))));
    case Storage::kBoolean:
      return set_value(Value(value != 0.0 ? 1 : 0));
    case Storage::kText:
      return set_value(Value(FormatNumber(value)));
    case Storage::kBlob:
      return set_value(Value(Blob{FormatNumber(value)}));
    case Storage::kReal:
    case Storage::kAsGiven:
      return set_value(Value(value));
  }
}

void Field::set_int64(std::int64_t value) {
  switch (def().type.storage) {
    case Storage::kReal:
      // A double holds whole numbers exactly only up to 2^53, so a larger one may be rounded on
      // its way into a real column.
      return set_value(Value(static_cast<double>(value)));
    case Storage::kBoolean:
      return set_value(Value(value != 0 ? 1 : 0));
    case Storage::kText:
      return set_value(Value(std::to_string(value)));
    case Storage::kBlob:
      return set_value(Value(Blob{std::to_string(value)}));
    case Storage::kInteger:
    case Storage::kAsGiven:
      return set_value(Value(value));
  }
}

// Text columns get the words "True" or "False"; other storages go through set_int64, which gives
// 1.0 or 0.0 for a real column and the bytes "1" or "0" for a blob.
void Field::set_bool(bool value) {
  if (def().type.storage == Storage::kText) return set_value(Value(value ? "True" : "False"));
  set_int64(value ? 1 : 0);
}

void Field::set_null() { set_value(Value()); }

void Field::set_value(Value value) { data_set_->set_field(index_, std::move(value)); }

// ---- DataSet: opening ----

DataSet::~DataSet() {
  if (connection_) connection_->unregister_data_set(this);
}

// The early return keeps the data set registered once per connection. On a change of connection
// the old registration goes before the new one is made. Callers close the data set first, so no
// kept statement of the old connection outlives the switch.
void DataSet::attach_to(Connection& connection) {
  if (connection_ == &connection) return;
  if (connection_) connection_->unregister_data_set(this);
  connection_ = &connection;
  connection_->register_data_set(this);
}

// Unlike the destructor this does not unregister. close() comes first because inserts_, updates_
// and reread_ were prepared on the connection being let go.
void DataSet::detach_connection() {
  close();
  connection_ = nullptr;
}

void DataSet::open_table(Connection& connection, std::string_view table, std::string_view order_column,
                         RowMemory memory) {
  close();
  attach_to(connection);
  table_ = std::string(table);
  order_column_ = std::string(order_column);
  memory_ = memory;
  values_.clear();
  // The text kept for sql() and for error messages. For a writable table open() runs a variant of
  // it that also reads the rowid.
  sql_ = TableSelect("*", table_, order_column_);
  open();
}

void DataSet::open(Connection& connection, std::string_view sql, std::vector<Value> values) {
  close();
  attach_to(connection);
  table_.clear();
  order_column_.clear();
  // Query rows carry no rowid to read them again by, so their values have to stay in memory.
  memory_ = RowMemory::kAllRows;
  sql_ = std::string(sql);
  values_ = std::move(values);
  open();
}

// state_ becomes kBrowse only after the reading is done, so an exception on the way leaves
// is_open() false. table_ decides the path: empty means a query with bound values, otherwise a
// table or view.
void DataSet::open() {
  close();
  if (!connection_) throw DbError("the data set has no connection");
  if (sql_.empty()) throw DbError("the data set has no SQL text");
  connection_->connect();
  writable_ = false;
  if (table_.empty()) {
    Statement statement = connection_->prepare(sql_);
    statement.bind_all(values_);
    read_rows(statement, 0, true);
  } else {
    // The rowid is read as a hidden first column; views and tables without rowid open read-only.
    Statement& kind = connection_->cached("SELECT type, wr FROM pragma_table_list(?)");
    kind.bind(1, Value(table_));
    // The type must be "table", so views and virtual tables stay read-only, and wr is 1 for a
    // table declared WITHOUT ROWID. step() is tested first because the columns can be read only
    // when there is a row; an unknown name gives none.
    writable_ = kind.step() && kind.column(0).as_text() == "table" && kind.column(1).as_int64() == 0;
    kind.reset();
    // Rows held whole are read in the table's order and put in order here: SQLite would copy every
    // column of every row through its sorter first, which costs as much again as reading them.
    const bool sort_here = writable_ && memory_ == RowMemory::kAllRows &&
                           SortsInMemory(*connection_, table_, order_column_, sql_);
    // An empty order column leaves "order by" out, and the sort below supplies the order. Without
    // a rowid the kept sql_ is run as it is.
    std::string select = writable_ ? TableSelect("_rowid_, *", table_, sort_here ? "" : order_column_) : sql_;
    if (writable_ && memory_ == RowMemory::kAppendOnly) select += " LIMIT 0";  // the columns, no rows
    Statement statement = connection_->prepare(select);
    // The 1 keeps the rowid out of fields_ and Row::values, so field positions start at the first
    // real column. writable_ is already settled here, which keeps_current_row_only() needs: a view
    // keeps its values whatever memory mode was asked for.
    read_rows(statement, writable_ ? 1 : 0, !keeps_current_row_only());
    if (sort_here) {
      const auto index = static_cast<size_t>(field_index(order_column_));
      // Stable: rows of one key keep the table's order, as SQLite's sorter keeps them.
      std::stable_sort(rows_.begin(), rows_.end(), [index](const Row& a, const Row& b) {
        return CompareAsSqlite(a.values[index], b.values[index]) < 0;
      });
    }
    // Has to follow read_rows(), since it finds its columns through fields_.
    if (writable_) read_table_info();
  }
  state_ = State::kBrowse;
  current_ = rows_.empty() ? -1 : 0;
  eof_ = rows_.empty();
}

void DataSet::read_rows(Statement& statement, int first_column, bool keep_values) {
  int count = statement.column_count();
  for (int i = first_column; i < count; ++i) {
    FieldDef def;
    def.name = statement.column_name(i);
    def.declared_type = statement.column_decltype(i);
    def.type = ParseDeclaredType(def.declared_type);
    // The first column of a name wins: if a join returns two columns "id", the name leads to the
    // first, and the second is reached by its index only.
    index_by_name_.try_emplace(def.name, static_cast<int>(fields_.size()));
    fields_.push_back(std::move(def));
  }
  try {
    while (statement.step()) {
      Row row;
      // Rows of a query or view keep rowid 0, which is not used because they cannot be written or
      // read again.
      if (first_column > 0) row.rowid = statement.column(0).as_int64();
      if (keep_values) {
        row.values.reserve(fields_.size());
        for (int i = first_column; i < count; ++i) row.values.push_back(statement.column(i));
      }
      rows_.push_back(std::move(row));
    }
  } catch (...) {
    // Columns and rows are dropped together, so a failure halfway leaves no partial result behind.
    forget_fields();
    rows_.clear();
    throw;
  }
  modified_.assign(fields_.size(), 0);
}

void DataSet::read_table_info() {
  Statement& info = connection_->cached("SELECT name, dflt_value, pk, type FROM pragma_table_info(?)");
  info.bind(1, Value(table_));
  int pk_columns = 0;
  int pk_index = -1;
  bool pk_is_integer = false;
  while (info.step()) {
    int index = field_index(info.column(0).as_text());
    if (index < 0) continue;
    fields_[static_cast<size_t>(index)].has_default = !info.column(1).is_null();
    // pk is the column's 1-based place in the primary key and 0 outside it. Only a key of a single
    // column declared exactly INTEGER, in any case, stands for the rowid: a two-column key gives
    // pk_columns 2, and a column declared INT fails the type test, so neither is marked.
    if (info.column(2).as_int64() > 0) {
      ++pk_columns;
      pk_index = index;
      pk_is_integer = AsciiUpper(info.column(3).as_text()) == "INTEGER";
    }
  }
  if (pk_columns == 1 && pk_is_integer) fields_[static_cast<size_t>(pk_index)].is_rowid_alias = true;
}

// Keeps connection_, sql_, table_, order_column_, memory_ and values_, which open() needs to read
// again, and also issues_, so conversion issues outlast the rows until clear_conversion_issues().
void DataSet::close() {
  state_ = State::kInactive;
  forget_fields();
  rows_.clear();
  saved_values_.clear();
  modified_.clear();
  inserts_.clear();
  updates_.clear();
  reread_ = Statement();
  spare_values_.clear();
  current_ = -1;
  eof_ = true;
}

// ---- fields ----

DbError DataSet::missing_field(std::string_view name) const {
  const std::string column = table_.empty() ? "缺少列 " : "表 " + table_ + " 缺少列 ";
  return DbError::OfFile(connection_ ? connection_->shown_file() : std::string(), column + std::string(name),
                         0, sql_);
}

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The place of a name among the names asked before: from its length and two of its bytes, which differ
// between the names a caller asks for (a hash would cost as much as the lookup it saves).
std::size_t AskedNameSlot(std::string_view name, std::size_t slots) {
  // For "Sort" the sum is 4 * 7 + 116 * 3 + 114 = 490, which gives place 10 of 32. The empty name
  // returns early because back() needs a character.
  if (name.empty()) return 0;
  const auto last = static_cast<unsigned char>(name.back());
  const auto middle = static_cast<unsigned char>(name[name.size() / 2]);
  return (name.size() * 7 + last * 3 + middle) % slots;
}

}  // namespace

std::size_t DataSet::NameHash::operator()(std::string_view name) const {
  std::size_t hash = 14695981039346656037ULL;
  // Bytes are hashed in upper case because NameEqual ignores ASCII case, and names that compare
  // equal must hash alike for the map to find them. Bytes outside a-z go in unchanged.
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(UpperAscii(c))) * 1099511628211ULL;
  return hash;
}

bool DataSet::NameEqual::operator()(std::string_view a, std::string_view b) const {
  return EqualsIgnoreAsciiCase(a, b);
}

int DataSet::find_field(std::string_view name) const {
  auto it = index_by_name_.find(name);
  return it == index_by_name_.end() ? -1 : it->second;
}

// A name is kept at its place or the next one, so that two names of one place both stay.
int DataSet::field_index(std::string_view name) const {
  // The places are compared byte for byte, so "sort" and "Sort" take separate entries although the
  // map treats them as one name. Names not found are not kept. Being const does not make this a
  // pure read: it writes asked_names_, so concurrent calls on one data set need a lock.
  const std::size_t slot = AskedNameSlot(name, kAskedNames);
  AskedName& first = asked_names_[slot];
  if (first.index >= 0 && first.name == name) return first.index;
  AskedName& second = asked_names_[(slot + 1) % kAskedNames];
  if (second.index >= 0 && second.name == name) return second.index;
  const int index = find_field(name);
  if (index >= 0) {
    // Takes the first place if it is free, else the second if that is free. With both taken the
    // first is overwritten.
    AskedName& kept = first.index < 0 || second.index >= 0 ? first : second;
    kept.name.assign(name);
    kept.index = index;
  }
  return index;
}

void DataSet::forget_fields() {
  // One counter serves the data sets of the whole process, and it is atomic because they may live
  // on different threads. Counting starts at 1, so 0 marks a data set that was neither opened nor
  // closed yet.
  static std::atomic<std::uint64_t> last_columns_id{0};
  columns_id_ = ++last_columns_id;
  fields_.clear();
  index_by_name_.clear();
  // Resetting the index is enough to void an entry, since field_index() tests it before the name;
  // the string keeps its buffer for the next name.
  for (AskedName& asked : asked_names_) asked.index = -1;
}

Field DataSet::field(std::string_view name) {
  int index = field_index(name);
  if (index < 0) throw missing_field(name);
  return Field(*this, index);
}

Field DataSet::field(int index) {
  if (index < 0 || index >= field_count()) throw DbError("field index out of range", 0, sql_);
  return Field(*this, index);
}

const Value& DataSet::current_value(int index) {
  if (current_ < 0) return kNoValue;
  // May read the row from the file when its values are not held. The reference points into the
  // row, so moving to another row can invalidate it.
  return load_row(rows_[static_cast<size_t>(current_)]).at(static_cast<size_t>(index));
}

void DataSet::set_field(int index, Value value) {
  if (state_ != State::kEdit && state_ != State::kInsert)
    throw DbError("data set not in edit or insert mode", 0, sql_);
  // edit() and append() have filled the row's values, so the position exists even when rows are
  // otherwise not held in memory.
  rows_[static_cast<size_t>(current_)].values.at(static_cast<size_t>(index)) = std::move(value);
  // The mark is set even if the new value equals the old one, so post() writes the column either
  // way.
  modified_[static_cast<size_t>(index)] = 1;
}

// ---- rows held in memory ----

Statement& DataSet::row_by_rowid() {
  if (!reread_.valid())
    reread_ = connection_->prepare("SELECT * FROM " + QuoteIdentifier(table_) + " WHERE _rowid_ = ?");
  // The statement selects * without the rowid, so its column i is field i.
  return reread_;
}

void DataSet::read_row(std::int64_t rowid, std::vector<Value>& values) {
  Statement& reread = row_by_rowid();
  reread.bind(1, Value(rowid));
  // Sized before the step so that a vanished row counts as held: load_row() takes an empty vector
  // for a row not yet read and would query the file again at each access.
  values.assign(fields_.size(), Value());
  // A row deleted by another statement reads as no values.
  if (reread.step())
    for (size_t i = 0; i < fields_.size(); ++i) values[i] = reread.column(static_cast<int>(i));
  // Ends the read, so that the kept statement does not stay open on the table between calls.
  reread.reset();
}

std::vector<Value>& DataSet::load_row(Row& row) {
  if (row.values.empty() && !fields_.empty()) read_row(row.rowid, row.values);
  return row.values;
}

// Leaves the row itself unfilled, so that a locate() over a large table holds one fetched row at a
// time. The result may be scratch, which the next call overwrites.
const std::vector<Value>& DataSet::row_values(size_t position, std::vector<Value>& scratch) {
  const Row& row = rows_[position];
  if (!row.values.empty() || fields_.empty()) return row.values;
  read_row(row.rowid, scratch);
  return scratch;
}

void DataSet::set_current(int position) {
  // The values given up are kept for the next appended row, so that appending allocates no row.
  if (keeps_current_row_only() && current_ >= 0 && current_ != position && current_ < record_count()) {
    spare_values_ = std::move(rows_[static_cast<size_t>(current_)].values);
    // A moved-from vector has no guaranteed content, and load_row() relies on an empty one to know
    // that the values must be fetched. Moving from row 4 to row 5 empties row 4 here, and row 5 is
    // read at its first use.
    rows_[static_cast<size_t>(current_)].values.clear();
  }
  current_ = position;
}

// ---- navigation ----

void DataSet::check_browse() {
  if (state_ == State::kInactive) throw DbError("data set is not open");
  // When the post fails its exception ends the navigation too, and the data set stays on the row
  // being edited.
  if (state_ == State::kEdit || state_ == State::kInsert) post();
}

void DataSet::first() {
  check_browse();
  set_current(rows_.empty() ? -1 : 0);
  eof_ = rows_.empty();
}

// On the last row only eof_ changes: current_ stays, so that row's values remain readable after
// the loop.
void DataSet::next() {
  check_browse();
  if (current_ + 1 < record_count())
    set_current(current_ + 1);
  else
    eof_ = true;
}

void DataSet::prior() {
  check_browse();
  if (current_ > 0) set_current(current_ - 1);
  // Clears the end mark left by next(). On the first row the position does not change, and nothing
  // signals the beginning.
  eof_ = rows_.empty();
}

void DataSet::last() {
  check_browse();
  set_current(record_count() - 1);
  eof_ = rows_.empty();
}

void DataSet::move_to(int position) {
  check_browse();
  if (position < 0 || position >= record_count()) throw DbError("row position out of range");
  set_current(position);
  eof_ = false;
}

// Scans from row 0, whatever the current row is, and the first match wins. An unknown field name
// throws, while a missing value just returns false. A pending edit is posted even when nothing is
// found.
bool DataSet::locate(std::string_view field_name, const Value& value) {
  check_browse();
  int index = field_index(field_name);
  if (index < 0) throw missing_field(field_name);
  bool text_field = IsTextKind(fields_[static_cast<size_t>(index)].type.kind);
  std::vector<Value> scratch;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (Matches(row_values(i, scratch)[static_cast<size_t>(index)], value, text_field)) {
      set_current(static_cast<int>(i));
      eof_ = false;
      return true;
    }
  }
  return false;
}

// ---- editing ----

void DataSet::require_writable() const {
  // Tested before writable_, which close() leaves at its last setting.
  if (state_ == State::kInactive) throw DbError("data set is not open");
  if (!writable_) throw DbError("data set is read-only", 0, sql_);
}

void DataSet::append() {
  require_writable();
  check_browse();
  if (memory_ == RowMemory::kAppendOnly && !rows_.empty()) {
    // The row posted before is let go, its values kept for this one.
    spare_values_ = std::move(rows_.back().values);
    rows_.clear();
    // Stops set_current() from treating the discarded row as the one to release, which would
    // replace the spare values just saved.
    current_ = -1;
  }
  rows_.push_back(Row{0, {}});
  // Must run before the spare values are taken below, because it may put the values of the row
  // being left there.
  set_current(record_count() - 1);
  std::vector<Value>& values = rows_.back().values;
  values = std::move(spare_values_);
  values.resize(fields_.size());
  // Reused values still hold the earlier row's content, and resize() does not clear it. Without
  // this loop, columns the caller leaves unset would show the old row's data.
  for (Value& value : values)
    if (!value.is_null()) value = Value();
  eof_ = false;
  modified_.assign(fields_.size(), 0);
  state_ = State::kInsert;
}

void DataSet::edit() {
  require_writable();
  // A second edit() keeps saved_values_ and the marks, so cancel() still returns to the row as it
  // was before the first one.
  if (state_ == State::kEdit || state_ == State::kInsert) return;
  if (rows_.empty()) return append();
  saved_values_ = load_row(rows_[static_cast<size_t>(current_)]);
  modified_.assign(fields_.size(), 0);
  state_ = State::kEdit;
}

// The state changes only after the write has succeeded; if it throws, the caller can correct the
// row and post again, or cancel.
void DataSet::post() {
  if (state_ == State::kInsert)
    post_insert();
  else if (state_ == State::kEdit)
    post_update();
  else
    return;
  state_ = State::kBrowse;
  saved_values_.clear();
}

// Parameters are numbered in field order over the marked columns, and both callers bind in that
// order. With A and C marked out of A, B, C, the insert names A and C with two marks, and the
// update takes A, C and then the rowid as its third parameter. The returned reference holds until
// the next call, which may shift or reallocate the list.
Statement& DataSet::write_statement(std::vector<WriteStatement>& kept, bool insert) {
  for (auto& write : kept)
    if (write.columns == modified_) return write.statement;
  std::string sql;
  if (insert) {
    std::string columns, marks;
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (!modified_[i]) continue;
      if (!columns.empty()) {
        columns += ',';
        marks += ',';
      }
      columns += QuoteIdentifier(fields_[i].name);
      marks += '?';
    }
    sql = "INSERT INTO " + QuoteIdentifier(table_) +
          (columns.empty() ? std::string(" DEFAULT VALUES") : " (" + columns + ") VALUES (" + marks + ")");
  } else {
    std::string assignments;
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (!modified_[i]) continue;
      if (!assignments.empty()) assignments += ',';
      assignments += QuoteIdentifier(fields_[i].name) + " = ?";
    }
    sql = "UPDATE " + QuoteIdentifier(table_) + " SET " + assignments + " WHERE _rowid_ = ?";
  }
  // A caller changes few distinct sets of columns; one that keeps changing others gets no unbounded list.
  constexpr size_t kMaxKept = 16;
  if (kept.size() >= kMaxKept) kept.erase(kept.begin());
  kept.push_back({modified_, connection_->prepare(sql)});
  return kept.back().statement;
}

void DataSet::post_insert() {
  Row& row = rows_[static_cast<size_t>(current_)];
  Statement& insert = write_statement(inserts_, true);
  int position = 0;
  for (size_t i = 0; i < fields_.size(); ++i)
    if (modified_[i]) insert.bind_view(++position, row.values[i]);
  insert.execute();
  // Read right after the insert, before another statement on the connection can insert a row of
  // its own.
  row.rowid = connection_->last_insert_rowid();

  // Columns the insert left out take what the file gave them: the rowid, or their default.
  bool needs_defaults = false;
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (modified_[i]) continue;
    if (fields_[i].is_rowid_alias) row.values[i] = Value(row.rowid);
    if (fields_[i].has_default) needs_defaults = true;
  }
  // A default may be an expression such as CURRENT_TIMESTAMP, so its result is read back from the
  // file. Only unmarked columns are replaced; those the caller set keep the value given.
  if (needs_defaults) {
    Statement& reread = row_by_rowid();
    reread.bind(1, Value(row.rowid));
    if (reread.step()) {
      for (size_t i = 0; i < fields_.size(); ++i)
        if (!modified_[i] && fields_[i].has_default) row.values[i] = reread.column(static_cast<int>(i));
    }
    reread.reset();
  }
}

void DataSet::post_update() {
  Row& row = rows_[static_cast<size_t>(current_)];
  // Nothing was marked, so there is nothing to write, and an UPDATE with an empty SET list would
  // not parse.
  if (std::find(modified_.begin(), modified_.end(), 1) == modified_.end()) return;
  Statement& update = write_statement(updates_, false);
  std::int64_t new_rowid = row.rowid;
  int position = 0;
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (!modified_[i]) continue;
    update.bind_view(++position, row.values[i]);
    if (fields_[i].is_rowid_alias && row.values[i].is_int()) new_rowid = row.values[i].as_int64();
  }
  // The row is found by its old rowid even when the key itself changes: setting the key of row 5
  // to 9 runs SET ... = 9 WHERE _rowid_ = 5. row.rowid becomes 9 only after execute() succeeds, so
  // a failed update can be tried again.
  update.bind(++position, Value(row.rowid));
  update.execute();
  row.rowid = new_rowid;
}

void DataSet::cancel() {
  if (state_ == State::kInsert) {
    rows_.erase(rows_.begin() + current_);
    // An appended row is the last one, so the position falls to the new last row and not to the
    // one current before append(): with 5 rows and position 2, append() and cancel() end at
    // position 4. With no rows left it becomes -1.
    current_ = std::min(current_, record_count() - 1);
    eof_ = rows_.empty();
  } else if (state_ == State::kEdit) {
    rows_[static_cast<size_t>(current_)].values = saved_values_;
  } else {
    return;
  }
  state_ = State::kBrowse;
  saved_values_.clear();
  modified_.assign(fields_.size(), 0);
}

void DataSet::delete_row() {
  require_writable();
  // The row is not in the file yet, so dropping it from memory is the whole deletion.
  if (state_ == State::kInsert) return cancel();
  if (state_ == State::kEdit) cancel();
  if (rows_.empty()) throw DbError("cannot delete from an empty data set", 0, sql_);
  // The file comes first: if the DELETE throws, the row is still in rows_.
  connection_->execute("DELETE FROM " + QuoteIdentifier(table_) + " WHERE _rowid_ = ?",
                       {Value(rows_[static_cast<size_t>(current_)].rowid)});
  // The following row slides into current_, so a loop that deletes must not call next() after it:
  // deleting B from A, B, C leaves the position on C.
  rows_.erase(rows_.begin() + current_);
  // Deleting the last row leaves the data set at its end, so a walk that deletes as it goes stops.
  if (current_ >= record_count()) {
    current_ = record_count() - 1;
    eof_ = true;
  }
}

// ---- blobs ----

void DataSet::save_blob_to_file(std::string_view field_name, std::string_view file) {
  // The reference points into the data set's row and not into the temporary Field, so it outlives
  // this statement. A value that is not a blob is written as its text.
  const Value& value = field(field_name).value();
  const std::string& bytes = value.is_blob() ? std::get<Blob>(value.storage()).bytes : value.as_text();
  if (!WriteFileBytes(file, bytes)) throw DbError("cannot write the file " + ShownPath(file));
}

void DataSet::load_blob_from_file(std::string_view field_name, std::string_view file) {
  // Looked up before the file is read, so an unknown field fails first. The edit or insert state
  // is checked only in set_value(), after the reading.
  Field target = field(field_name);
  std::string bytes;
  if (!ReadFileBytes(file, bytes)) throw DbError("cannot read the file " + ShownPath(file));
  // Stored as a blob whatever the column's declared type, since set_value() does not convert.
  target.set_value(Value(Blob{std::move(bytes)}));
}

}  // namespace platform::db
