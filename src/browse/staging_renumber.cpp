// The renumbering at the end of a load of either standard.
//
// A bill table outgrows the page cache at scale, so every pass that rewrote all its rows spilled and
// journalled the whole table again. Each bill table is therefore rewritten in one pass (order keys,
// 主要清单 and the item numbers together), and only the rows whose values change are written.
#include <string>

#include "staging/staging_schema.h"
#include "browse/ztb_import.h"
#include "platform/db/transaction.h"

namespace browse {

namespace {

// A temporary table: unqualified, the name finds it before any table of the staging database.
constexpr std::string_view kItemNumbers = "staging_item_numbers";

// OO of the 项 rows of a bill table in Sort order: 1, 2, 3 ... within a unit project, and in 措施表
// also within one fee standard. Sort becomes the rowid in the same pass, so the rowid order is the
// Sort order. The numbers that differ from the stored ones go into kItemNumbers by rowid.
void CollectItemNumbers(platform::db::Connection& connection, std::string_view table, bool per_fee_standard) {
  platform::db::Statement items = connection.prepare("select rowid, 工程ID, 取费标准ID, OO from " +
                                                     platform::db::QuoteIdentifier(table) +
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
    if (first || unit != previous_unit || (per_fee_standard && fee_standard != previous_fee_standard)) counter = 0;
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
  connection.execute("update " + name +
                     " set Sort=rowid,KEY=rowid,主要清单=(case when 主要清单 is 1 then 1 else 0 end),"
                     "OO=coalesce((select number from " + numbers + " where id=" + name + ".rowid),OO)"
                     " where Sort is not rowid or KEY is not rowid or (主要清单 is not 1 and 主要清单 is not 0)"
                     " or rowid in (select id from " + numbers + ")");
}

}  // namespace

void RenumberStagingRows(platform::db::Connection& connection) {
  platform::db::Transaction transaction(connection);
  connection.execute("create temp table if not exists " + std::string(kItemNumbers) +
                     " (id integer primary key, number text)");
  RenumberBillTable(connection, "清单表", false);
  RenumberBillTable(connection, "措施表", true);
  connection.execute("drop table " + std::string(kItemNumbers));
  for (const staging::StagingTable& table : staging::StagingTables()) {
    if (table.name == "清单表" || table.name == "措施表") continue;
    connection.execute("update " + platform::db::QuoteIdentifier(table.name) + " set Sort=rowid where Sort is not rowid");
  }
  transaction.commit();
}

}  // namespace browse
