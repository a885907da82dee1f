// The renumbering at the end of a load of either standard.
#include <string>

#include "staging/staging_schema.h"
#include "browse/ztb_import.h"
#include "platform/db/transaction.h"

namespace browse {

namespace {

// OO of the 项 rows of a bill table in Sort order: 1, 2, 3 ... within a unit project, and in 措施表
// also within one fee standard; other rows keep theirs empty.
void NumberItems(platform::db::Connection& connection, std::string_view table, bool per_fee_standard) {
  const std::string name = platform::db::QuoteIdentifier(table);
  platform::db::Statement items =
      connection.prepare("select rowid, 工程ID, 取费标准ID from " + name + " where Mark='项' order by Sort");
  platform::db::Statement update = connection.prepare("update " + name + " set OO=? where rowid=?");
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
    update.bind(1, platform::db::Value(std::to_string(++counter))).bind(2, items.column(0));
    update.execute();
  }
}

}  // namespace

void RenumberStagingRows(platform::db::Connection& connection) {
  platform::db::Transaction transaction(connection);
  for (std::string_view bill : {"清单表", "措施表"}) {
    const std::string name = platform::db::QuoteIdentifier(bill);
    connection.execute("update " + name + " set Sort=rowid,KEY=rowid");
    connection.execute("update " + name + " set 主要清单=0 where 主要清单<>1 or 主要清单 is null");
  }
  for (const staging::StagingTable& table : staging::StagingTables()) {
    if (table.name == "清单表" || table.name == "措施表") continue;
    connection.execute("update " + platform::db::QuoteIdentifier(table.name) + " set Sort=rowid");
  }
  NumberItems(connection, "清单表", false);
  NumberItems(connection, "措施表", true);
  transaction.commit();
}

}  // namespace browse
