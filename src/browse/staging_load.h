// What the loaders of both standards share when they read an exchange file into the staging database.
//
// A browse load is all or nothing: an attribute that the format requires and the file lacks, or a
// value a column cannot take, ends the load (LoadError); the window model shows its text once, the
// unit's transaction rolls back and LoadOk stays 0. An optional attribute is tested first and its
// column stays empty when it is absent.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/data_set.h"
#include "platform/xml.h"

namespace browse {

// A file that cannot be loaded as it is; the text names what is wrong for the user.
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text of an attribute the format requires; LoadError naming the element and the attribute when
// the element lacks it.
std::string RequiredAttribute(platform::xml::Node element, std::string_view name);

// A required Boolean attribute: "true"/"false" in any letter case, or a number (0 is false).
// LoadError when it is missing or holds anything else.
bool RequiredBooleanAttribute(platform::xml::Node element, std::string_view name);

// The text of the user's message for a missing attribute.
std::string MissingAttributeText(std::string_view element, std::string_view attribute);

// A staging table opened for appending rows, as every loader writes them: the rows already in the
// table are not read and only the current row is held in memory (a unit appends thousands of rows and
// reads none back; each section opens its tables again, so reading them would cost the whole table
// per section). Values are given as texts and stored by the column's declared type (staging_schema.h).
class BillRowNumbers;

class StagingRows {
 public:
  StagingRows();
  ~StagingRows();

  // Opens the table on the connection. False after "打开库出错" when it cannot be opened (the caller
  // skips the rows meant for it).
  bool Open(platform::db::Connection& connection, std::string_view table);
  bool IsOpen() const { return rows_.is_open(); }
  // From now on each row is posted with the Sort, KEY, 主要清单 and item number (OO) that the
  // renumbering at the end of the load gives it (BillRowNumbers), for 清单表, and 措施表 with
  // per_fee_standard, of a load that reads none of these columns before it renumbers.
  void NumberAsRenumbered(bool per_fee_standard);

  void Append() { rows_.append(); }
  void Set(std::string_view column, std::string_view text) { rows_.field(column).set_text(text); }
  void SetInteger(std::string_view column, std::int64_t value) { rows_.field(column).set_int64(value); }
  // The required attribute of the element into the column (LoadError when it is missing).
  void SetRequired(std::string_view column, platform::xml::Node element, std::string_view attribute);
  // The attribute into the column when the element has it; else the column stays empty.
  void SetOptional(std::string_view column, platform::xml::Node element, std::string_view attribute);
  // Writes the row. LoadError naming the table, column and text when a column could not take a value
  // (a text where a whole number belongs).
  void Post();
  // The rowid of the row posted last.
  std::int64_t LastRowId() const;

  platform::db::DataSet& rows() { return rows_; }

 private:
  platform::db::DataSet rows_;
  std::unique_ptr<BillRowNumbers> numbers_;
};

// The numbers the renumbering at the end of a load (RenumberStagingRows) gives the rows of a bill
// table, given to each row as it is written: Sort and KEY the rowid the row is about to take,
// 主要清单 0 when the row has none, and a 项 row's OO one more than the 项 row before it in the table,
// from 1 for a new 工程ID (in 措施表 also for a new 取费标准ID). Rewriting a bill table at the end of the
// load cost a fifth of the load: rows that come out as the renumbering leaves them are not rewritten.
// A number that comes out otherwise (another writer's rows in between) is still put right there.
class BillRowNumbers {
 public:
  // Starts after the table's last row and its last 项 row.
  BillRowNumbers(platform::db::DataSet& rows, bool per_fee_standard);
  // Numbers the current row of the data set, which is about to be posted.
  void Number(platform::db::DataSet& rows);
  // The row took this rowid.
  void Posted(std::int64_t rowid) { next_rowid_ = rowid + 1; }

 private:
  bool per_fee_standard_;
  std::int64_t next_rowid_ = 1;
  bool after_item_ = false;  // a 项 row came before: previous_unit_ and the rest hold its values
  platform::db::Value previous_unit_;
  std::string previous_fee_standard_;
  std::int64_t item_number_ = 0;
  int unit_ = -1, fee_standard_ = -1, sort_ = -1, key_ = -1, item_ = -1, mark_ = -1, main_ = -1;
};

// A column that a loader sets on every row by a name it knows in advance (工程ID, Mark, Sort): its field
// is found in the table on the first value set, then used by its position instead of by name for every
// value. One column serves one open table.
class StagingColumn {
 public:
  explicit StagingColumn(std::string_view name) : name_(name) {}
  // The column's field at the rows' current row; DbError when the table lacks it, as a write by name.
  platform::db::Field In(StagingRows& rows);
  void Set(StagingRows& rows, std::string_view text) { In(rows).set_text(text); }
  void SetInteger(StagingRows& rows, std::int64_t value) { In(rows).set_int64(value); }

 private:
  std::string_view name_;
  int index_ = -1;
};

// One column filled from one attribute of a row element.
struct AttributeColumn {
  std::string_view column;
  std::string_view attribute;
  bool required;
};

// The attributes a loader reads from the elements of one kind (the rows of a section, thousands per
// table), and the columns of its rows they fill: each element's attributes are read in one walk
// (platform::xml::AttributeSelection) and each column's field is found in the table once, on its first
// row, instead of by name for every value. One reader writes into one open table.
class ElementColumns {
 public:
  // The columns of the lists, which Write sets in order, and further attributes the loader reads
  // itself (Has, Value, Required). The names are kept as views: names of static storage.
  explicit ElementColumns(std::initializer_list<std::span<const AttributeColumn>> lists,
                          std::span<const std::string_view> more = {});

  // Reads the element's attributes: Has, Value and Required answer for it until the next Read.
  void Read(platform::xml::Node element);
  // Reads the element, then sets the columns of the rows' current row as SetAttributeColumns does.
  void Write(StagingRows& rows, platform::xml::Node element);
  // Sets the columns of one of the lists (by its place among the constructor's lists) from the element
  // read last, for a loader that writes other columns or checks between the lists.
  void WriteList(StagingRows& rows, std::size_t list);

  // An attribute of the columns or the further ones, in the element read last: its text, nullptr when
  // the element lacks it.
  const char* Find(std::string_view attribute) const;
  bool Has(std::string_view attribute) const { return Find(attribute) != nullptr; }
  // Its text; empty when the element lacks it.
  std::string_view Value(std::string_view attribute) const;
  // Its text; LoadError naming the element and the attribute when the element lacks it.
  std::string_view Required(std::string_view attribute) const;

  // The place of an attribute of the columns or the further ones (logic_error for any other), for a
  // loader that asks for it in every element: At and RequiredAt then answer without comparing names.
  std::size_t PlaceOf(std::string_view attribute) const;
  std::vector<std::size_t> PlacesOf(std::span<const std::string_view> attributes) const;
  const char* At(std::size_t place) const { return selection_.Find(place); }
  std::string_view RequiredAt(std::size_t place) const;

 private:
  struct Target {
    StagingColumn column;
    std::size_t attribute;  // its index in the selection
    bool required;
  };
  void WriteTargets(StagingRows& rows, std::size_t begin, std::size_t end);
  platform::xml::AttributeSelection selection_;
  std::vector<Target> targets_;
  std::vector<std::size_t> list_ends_;  // the end of each list in targets_
  std::string_view element_;            // the name of the element read last, for the messages
};

// A Boolean attribute's text as RequiredBooleanAttribute takes it; LoadError naming the element and the
// attribute when it is no Boolean.
bool BooleanAttributeText(std::string_view element, std::string_view attribute, std::string_view text);

// Sets the columns of the current row from the element's attributes, in the order given.
template <class Columns>
void SetAttributeColumns(StagingRows& rows, platform::xml::Node element, const Columns& columns) {
  for (const AttributeColumn& column : columns) {
    if (column.required) {
      rows.SetRequired(column.column, element, column.attribute);
    } else {
      rows.SetOptional(column.column, element, column.attribute);
    }
  }
}

}  // namespace browse
