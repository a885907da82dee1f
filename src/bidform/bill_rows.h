// The rows that the bill of quantities and the unit-price measures append to 清单表 or 措施表 of a
// unit: headings (段 section, 部 division), bill items with their description rows, and, on a
// control-price import, each item's resource analysis and quota rows. Sort numbers the rows of one
// section 1, 2, 3 ... in the order appended; the item counter runs on through the section. Both
// counters are handed to the quota-row import, which appends rows with them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bidform/import_support.h"
#include "platform/xml.h"

namespace bidform {

struct ImportContext;

// How a bill item is written.
struct BillItemStyle {
  // OO takes the raised item counter (bill of quantities); measure items carry no number.
  bool numbered = false;
  // 取费信息 of the item row; null writes none.
  const std::string* fee_table = nullptr;
  // 主要清单 is read, and true writes 附注信息 "主要项目".
  bool marks_main_item = false;
  // Fee-name flag handed to the quota rows: 0 lets the item's first quota name the fee table of the
  // item row (the row before its description rows); 1 leaves every earlier row as it is.
  int quota_fee_name_flag = 1;
};

// Tells which rows of a bill table begin a section (a run of one fee standard that gets a section row
// 段 before it), given its rows with Mark 项 or 部 in Sort order with their 取费信息: the first, one
// whose fee differs from the running section's, and a division after the items of a section that an
// item began (a section that a division began takes its items and further divisions).
class SectionStartRule {
 public:
  bool Begins(std::string_view mark, std::string_view fee);

 private:
  bool any_ = false;
  std::string fee_;
  std::string mark_;
};

// The final Sort and KEY of each row that the unit import appends to an empty bill table, given as the
// row is written, so that no row needs to be moved or keyed again afterwards: a row that begins a
// section moves itself and every later row down by one, which leaves a free Sort before it for its
// section row; KEY is the rowid the row gets.
class BillRowPlaces {
 public:
  // The Sort of the row numbered `number` (1, 2, 3 ... in the order written), with the Mark and the
  // 取费信息 it ends with.
  int Sort(int number, std::string_view mark, std::string_view fee);
  std::int64_t NextKey() { return ++last_key_; }

 private:
  SectionStartRule rule_;
  int starts_ = 0;
  std::int64_t last_key_ = 0;
};

class BillRows {
 public:
  // Opens the table ordered by Sort through the import's unit connection; when it cannot be opened,
  // "打开库出错" has been shown and is_open() is false.
  BillRows(bidform::ImportContext& import, std::string unit_dir, std::string table);
  BillRows(const BillRows&) = delete;
  BillRows& operator=(const BillRows&) = delete;

  bool is_open() const { return writer_ != nullptr; }

  // Appends a heading row: Sort, 编号, 名称, Mark and, when given, 取费信息.
  void AppendHeading(std::string_view number, std::string_view name, std::string_view mark,
                     const std::string* fee_table = nullptr);
  // Appends the item row of a bill item (清单项目) and its description rows; on a control-price import
  // also the item's resource analysis and its quota rows.
  void AppendItem(platform::xml::Node item, const BillItemStyle& style);

  // Appends the row of a nested division (分部, Mark 部, named `name`) and hands the division whole to
  // the quota-row import, in division mode, with the section's counters.
  void ImportNestedDivision(std::string_view name, platform::xml::Node division);

  // The item counter restarts for every fee-standard block of the measures.
  void RestartItemCounter() { item_counter_ = 0; }

  // Gives every row of the table its rowid as KEY. Called inside the section's transaction, while its
  // rows are new to the file: keyed afterwards, the whole table would be written and journaled again.
  void KeyRowsByRowid();

  // Gives the rows their final Sort and KEY as they are written (see BillRowPlaces), when the table is
  // empty; false, and rows numbered as before, otherwise.
  bool PlaceRowsAsWritten();
  BillRowPlaces* places() { return places_.get(); }

 private:
  RowWriter& Rows();
  void AppendDescriptions(const std::vector<std::string>& lines);
  // Appends a row and gives it its Sort (and its KEY when the rows are placed as written).
  RowWriter& AppendNumbered(std::string_view mark, std::string_view fee);

  bidform::ImportContext& import_;
  std::string unit_dir_;
  std::string table_;
  bool control_price_;
  std::unique_ptr<RowWriter> writer_;
  std::unique_ptr<BillRowPlaces> places_;
  int sort_counter_ = 0;
  int item_counter_ = 0;
};

}  // namespace bidform
