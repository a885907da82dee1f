// A bid and a tender staging database in a scratch folder, the pre-check's result tables on a bare
// form, and read-only connections as the pre-check window opens them.
#pragma once

#include <string>
#include <vector>

#include "fixtures/scratch_folder.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/staging_builder.h"
#include "platform/db/connection.h"
#include "platform/db/value.h"
#include "platform/forms/form.h"
#include "checks/compare/result_tables.h"

namespace prechecktest {

struct Harness {
  Harness() { checks::compare::DefineResultTables(tables); }

  // Read-only connections on both databases, after the rows are in.
  platform::db::Connection& Bid() {
    if (!bid_connection.is_open()) bid_connection.open(bid.file(), platform::db::OpenMode::kReadOnly);
    return bid_connection;
  }
  platform::db::Connection& Tender() {
    if (!tender_connection.is_open()) tender_connection.open(tender.file(), platform::db::OpenMode::kReadOnly);
    return tender_connection;
  }

  fixtures::ScriptedUi ui;
  fixtures::ScratchFolder folder;
  fixtures::StagingBuilder bid{folder / "bid.db"};
  fixtures::StagingBuilder tender{folder / "tender.db"};
  platform::forms::Form form{"TFormZtbWty"};
  checks::compare::ResultTables tables = checks::compare::AddResultTables(form);
  platform::db::Connection bid_connection;
  platform::db::Connection tender_connection;
};

// A field of the current row: numbers with up to 15 significant digits, texts as they are.
inline std::string FieldShown(const platform::forms::MemTable& table, const std::string& field) {
  for (const auto& def : table.fields())
    if (def.name == field && def.type == platform::forms::FieldType::kFloat) {
      auto number = table.Number(field);
      return number ? platform::db::FormatNumber(*number) : std::string();
    }
  return table.FieldText(field);
}

// Every row of the table, its fields joined by "|" in the order asked for.
inline std::vector<std::string> RowTexts(platform::forms::MemTable& table, const std::vector<std::string>& fields) {
  std::vector<std::string> rows;
  for (table.First(); !table.Eof(); table.Next()) {
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) row += (i ? "|" : "") + FieldShown(table, fields[i]);
    rows.push_back(row);
  }
  table.First();
  return rows;
}

// A consistent unit in both files: no check finds anything.
inline void CleanFile(fixtures::StagingBuilder& db) {
  db.Info("文件类型", "1");
  db.Info("投标总价", "100");
  db.Info("投标报价", "100");
  db.Row("编制表", {{"名称", "编制说明"}, {"内容", "说明"}});
  auto unit = db.Unit(db.Single(db.Root(), "教学楼", "100"), "土建", "100");
  const std::string id = std::to_string(unit);
  db.Row("取费标准", {{"工程ID", id}, {"取费标准ID", "1"}, {"取费标准名称", "建筑"}});
  db.Item("措施表", unit, {{"编号", "M1"}, {"取费标准ID", "1"}, {"综合单价", "100"}, {"工程量", "1"},
                           {"综合合价", "100"}, {"人工单价", "100"}, {"是否税前项目", "0"}});
  db.Row("费用汇总", {{"工程ID", id}, {"取费标准ID", "0"}, {"费用类别", "1"}, {"金额", "100"}});
  db.Row("费用汇总", {{"工程ID", id}, {"取费标准ID", "0"}, {"费用类别", "21"}, {"金额", "100"}});
}

}  // namespace prechecktest
