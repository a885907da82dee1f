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

}  // namespace prechecktest
