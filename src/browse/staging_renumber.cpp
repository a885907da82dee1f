// The renumbering at the end of a load of either standard.
//
// A bill table outgrows the page cache at scale, so every pass that rewrote all its rows spilled and
// journalled the whole table again. Each bill table is therefore rewritten in one pass (order keys,
// 主要清单 and the item numbers together), and only the rows whose values change are written.
#include <charconv>
#include <string>

#include "browse/staging_load.h"
#include "browse/ztb_import.h"
#include "platform/db/transaction.h"
#include "staging/staging_schema.h"

namespace browse {

namespace {

// A temporary table: unqualified, the name finds it before any table of the staging database.
constexpr std::string_view kItemNumbers = "staging_item_numbers";

// OO of the 项 rows of a bill table in Sort order: 1, 2, 3 ... within a unit project, and in 措施表
// also within one fee standard. Sort becomes the rowid in the same pass, so the rowid order is the
// Sort order. The numbers that differ from the stored ones go into kItemNumbers by rowid.
void CollectItemNumbers(platform::db::Connection& connection, std::string_view table, bool per_fee_standard) {
  platform::db::Statement items =
      connection.prepare("select rowid, 工程ID, 取费标准ID, OO from " + platform::db::QuoteIdentifier(table) +
                         " where Mark='项' order by rowid");
  platform::db::Statement insert =
      connection.prepare("insert into " + std::string(kItemNumbers) + " (id, number) values (?, ?)");
  bool first = true;
  platform::db::Value previous_unit;
  std::string previous_fee_standard;
  int counter = 0;
  while (items.step()) {
    const platform::db::Value unit = items.column(1);
    const std::string fee_standard = items.column(2).as_text();
    if (first || unit != previous_unit || (per_fee_standard && fee_standard != previous_fee_standard))
      counter = 0;
    first = false;
    previous_unit = unit;
    previous_fee_standard = fee_standard;
    const platform::db::Value number(std::to_string(++counter));
    if (items.column(3) == number) continue;
    insert.bind(1, items.column(0)).bind(2, number);
    insert.execute();
  }
}

// Sort and KEY become the rowid, 主要清单 keeps 1 and becomes 0 otherwise, OO takes the item number.
void RenumberBillTable(platform::db::Connection& connection, std::string_view table, bool per_fee_standard) {
  const std::string numbers(kItemNumbers);
  connection.execute("delete from " + numbers);
  CollectItemNumbers(connection, table, per_fee_standard);
  const std::string name = platform::db::QuoteIdentifier(table);
  connection.execute(
      "update " + name +
      " set Sort=rowid,KEY=rowid,主要清单=(case when 主要清单 is 1 then 1 else 0 end),"
      "OO=coalesce((select number from " +
      numbers + " where id=" + name +
      ".rowid),OO)"
      " where Sort is not rowid or KEY is not rowid or (主要清单 is not 1 and 主要清单 is not 0)"
      " or rowid in (select id from " +
      numbers + ")");
}

}  // namespace

BillRowNumbers::BillRowNumbers(platform::db::DataSet& rows, bool per_fee_standard)
    : per_fee_standard_(per_fee_standard) {
  platform::db::Connection& connection = *rows.connection();
  const std::string table = platform::db::QuoteIdentifier(rows.table());
  platform::db::Statement last_row = connection.prepare("select max(rowid) from " + table);
  if (last_row.step()) next_rowid_ = last_row.column(0).as_int64() + 1;
  platform::db::Statement last_item = connection.prepare("select 工程ID, 取费标准ID, OO from " + table +
                                                         " where Mark='项' order by rowid desc limit 1");
  if (last_item.step()) {
    after_item_ = true;
    previous_unit_ = last_item.column(0);
    previous_fee_standard_ = last_item.column(1).as_text();
    // An item number that is none makes the next one come out wrong: the renumbering puts it right.
    const std::string number = last_item.column(2).as_text();
    std::from_chars(number.data(), number.data() + number.size(), item_number_);
  }
  unit_ = rows.field_index("工程ID");
  fee_standard_ = rows.field_index("取费标准ID");
  sort_ = rows.field_index("Sort");
  key_ = rows.field_index("KEY");
  item_ = rows.field_index("OO");
  mark_ = rows.field_index("Mark");
  main_ = rows.field_index("主要清单");
}

void BillRowNumbers::Number(platform::db::DataSet& rows) {
  if (unit_ < 0 || fee_standard_ < 0 || sort_ < 0 || key_ < 0 || item_ < 0 || mark_ < 0 || main_ < 0) return;
  rows.field(sort_).set_int64(next_rowid_);
  rows.field(key_).set_int64(next_rowid_);
  if (rows.field(main_).is_null()) rows.field(main_).set_int64(0);
  if (rows.field(mark_).value().as_text() != "项") return;
  const platform::db::Value& unit = rows.field(unit_).value();
  std::string fee_standard = rows.field(fee_standard_).value().as_text();
  if (!after_item_ || unit != previous_unit_ || (per_fee_standard_ && fee_standard != previous_fee_standard_))
    item_number_ = 0;
  after_item_ = true;
  previous_unit_ = unit;
  previous_fee_standard_ = std::move(fee_standard);
  rows.field(item_).set_text(std::to_string(++item_number_));
}

void RenumberStagingRows(platform::db::Connection& connection) {
  platform::db::Transaction transaction(connection);
  connection.execute("create temp table if not exists " + std::string(kItemNumbers) +
                     " (id integer primary key, number text)");
  RenumberBillTable(connection, "清单表", false);
  RenumberBillTable(connection, "措施表", true);
  connection.execute("drop table " + std::string(kItemNumbers));
  for (const staging::StagingTable& table : staging::StagingTables()) {
    if (table.name == "清单表" || table.name == "措施表") continue;
    connection.execute("update " + platform::db::QuoteIdentifier(table.name) +
                       " set Sort=rowid where Sort is not rowid");
  }
  transaction.commit();
}

}  // namespace browse
