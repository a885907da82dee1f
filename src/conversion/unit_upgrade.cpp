#include "conversion/unit_upgrade.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "common/ini.h"
#include "common/text_helpers.h"
#include "conversion/conversion_error.h"
#include "conversion/layouts.h"
#include "conversion/memo_upgrade.h"
#include "conversion/table_tools.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/table_spec.h"
#include "platform/db/transaction.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace conversion {

namespace {

using platform::db::Connection;
using platform::db::QuoteIdentifier;
using platform::db::Statement;
using platform::db::Value;

std::vector<std::string> TableColumns(Connection& db, const std::string& table) {
  std::vector<std::string> names;
  Statement info = db.prepare("SELECT name FROM pragma_table_info(?)");
  info.bind(1, Value(table));
  while (info.step()) names.push_back(info.column(0).as_text());
  if (names.empty()) throw ConversionError("工程库中没有表 " + table);
  return names;
}

// "单位工程 <folder>：", the prefix of an error of that unit (the folder names project and unit).
std::string UnitNamed(const std::string& folder) {
  return "单位工程 " + platform::ShownPath(folder) + "：";
}

// True when the list holds the name, ASCII case aside (table and column names).
bool ListsName(const std::vector<std::string>& names, std::string_view name) {
  for (const std::string& have : names)
    if (platform::EqualsIgnoreAsciiCase(have, name)) return true;
  return false;
}

void DropIfExists(Connection& db, const std::string& table) {
  db.exec("DROP TABLE IF EXISTS " + QuoteIdentifier(table));
}

// Empties 工料机 and the fee tables named by the values of the two fee sections, then the total.
void ClearPricing(Connection& unit, const std::string& unit_ini) {
  unit.exec("DELETE FROM \"工料机\"");
  std::vector<std::string> tables, lines;
  for (const char* section : {"工程综合单价取费表", "专业工程取费表"}) {
    IniReadSection(unit_ini, section, lines);
    for (const std::string& line : lines) {
      std::size_t equals = line.find('=');
      tables.push_back(equals == std::string::npos ? line : line.substr(equals + 1));
    }
  }
  tables.push_back("总价_工程总价汇总表");
  // A table the descriptor names but the database lacks is reported by its name, not as an SQL error.
  const std::vector<std::string> present = unit.table_names();
  for (const std::string& table : tables) {
    if (!ListsName(present, table)) throw ConversionError("工程库中没有表 " + table);
    unit.exec("DELETE FROM " + QuoteIdentifier(table));
  }
}

std::vector<std::string> LayoutNames(const std::vector<LayoutColumn>& layout) {
  std::vector<std::string> names;
  for (const LayoutColumn& column : layout) names.push_back(column.name);
  return names;
}

bool SameNames(const std::vector<std::string>& have, const std::vector<std::string>& want) {
  if (have.size() != want.size()) return false;
  for (std::size_t i = 0; i < have.size(); ++i)
    if (!platform::EqualsIgnoreAsciiCase(have[i], want[i])) return false;
  return true;
}

// True when the unit's tables already have the layouts an upgrade gives them: 工料机 the resources
// layout, each bill table its layout with 定额专业 at 22 or, as an upgrade of a table without it leaves
// it, last. Such a unit was upgraded before and is left as it is.
bool InCurrentLayout(Connection& unit) {
  auto columns_of = [&unit](const std::string& table) {
    std::vector<std::string> names;
    Statement info = unit.prepare("SELECT name FROM pragma_table_info(?)");
    info.bind(1, Value(table));
    while (info.step()) names.push_back(info.column(0).as_text());
    return names;
  };
  if (!SameNames(columns_of("工料机"), LayoutNames(ResourceTableLayout()))) return false;
  for (const char* table : {"算量表", "清单表", "措施表"}) {
    const bool quantity_table = std::string_view(table) == "算量表";
    const std::vector<std::string> have = columns_of(table);
    std::vector<std::string> added_last =
        LayoutNames(quantity_table ? QuantityTableLayout(false) : BillTableLayout(false));
    added_last.push_back(kSpecialtyColumn);
    if (!SameNames(have, LayoutNames(quantity_table ? QuantityTableLayout(true) : BillTableLayout(true))) &&
        !SameNames(have, added_last))
      return false;
  }
  return true;
}

}  // namespace

QuantityDecimals::QuantityDecimals(std::string_view program_folder) {
  std::vector<std::string> lines;
  IniReadSection(std::string(program_folder) + "\\集成工具\\GxZb.QnSys", "工程量类型", lines);
  for (const std::string& line : lines) {
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    keys_.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
}

int QuantityDecimals::For(std::string_view key) const {
  for (const auto& [name, value] : keys_) {
    if (!platform::EqualsIgnoreAsciiCase(name, key)) continue;
    const std::int64_t decimals = LeadingInteger(value);
    return decimals < 0 ? 0 : decimals > 15 ? 15 : static_cast<int>(decimals);
  }
  return 0;
}

std::string RoundQuantity(std::string_view rule, const QuantityDecimals& decimals, std::string_view unit,
                          std::string_view quantity) {
  if (rule.empty()) return std::string(quantity);
  int places = 3;
  if (rule == kNationalRule) {
    std::string key(unit);
    for (const char* factor_text : {"10000", "1000", "100", "10"}) ReplaceAll(key, factor_text, "");
    places = decimals.For(key);
    double factor = LeadingNumber(unit);
    if (factor == 0) factor = 1;
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.15g", factor);
    places += static_cast<int>(std::string_view(digits).size()) - 1;
  }
  return FormatRounded(LeadingNumber(quantity), places);
}

void RebuildResourceTable(const UpgradeContext& context, Connection& unit, const ResourceIndex& library) {
  const std::vector<LayoutColumn>& layout = ResourceTableLayout();
  unit.exec(platform::db::CreateTableSql({"工料机NEW", layout}, "main"));

  // The sixteen columns carried over, in the order of the read below.
  static const char* const kRead[] = {"Sort", "输出", "甲评", "编号", "名称", "单位", "数量", "基价",
                                      "控制价", "信息价", "风险系数", "预算单价", "合价", "供应方",
                                      "三材", "Mark"};
  std::string select = "SELECT ", insert_names, marks;
  for (const char* name : kRead) {
    if (!insert_names.empty()) {
      select += ", ";
      insert_names += ", ";
      marks += ", ";
    }
    select += QuoteIdentifier(name);
    insert_names += QuoteIdentifier(name);
    marks += "?";
  }
  select += " FROM \"工料机\" ORDER BY Sort";
  Statement rows = unit.prepare(select);
  Statement insert = unit.prepare("INSERT INTO \"工料机NEW\" (" + insert_names + ", \"增值税率\") VALUES (" + marks +
                                  ", ?)");
  auto type_of = [&](const char* name) {
    for (const LayoutColumn& column : layout)
      if (column.name == name) return column.type;
    return std::string("TEXT");
  };
  std::vector<std::string> types;
  for (const char* name : kRead) types.push_back(type_of(name));

  int total = 0;
  {
    Statement count = unit.prepare("SELECT count(*) FROM \"工料机\"");
    if (count.step()) total = static_cast<int>(count.column(0).as_int64());
  }
  int position = 0;
  while (rows.step()) {
    if (context.Progress) context.Progress(++position, total);
    const std::string code = rows.column(3).as_text();
    const LibraryResource* resource =
        context.UpgradeMode == 0 ? library.Find(platform::Trim(code)) : nullptr;
    for (int i = 0; i < 16; ++i) {
      Value value = rows.column(i);
      if (i == 0 && !value.is_null()) value = Value(std::nearbyint(value.as_double()));  // halves to even
      if (i == 1 || i == 2) value = Value(std::int64_t{value.as_bool() ? 1 : 0});
      if (resource && i == 5 && platform::Trim(rows.column(4).as_text()) == "电") value = Value(resource->unit);
      if (resource && i == 7) value = Value(resource->price);
      insert.bind(i + 1, AsColumn(value, types[static_cast<std::size_t>(i)]));
    }
    insert.bind(17, resource ? AsColumn(Value(resource->vat), "REAL") : Value());
    insert.execute();
  }
  rows = {};
  unit.exec("DROP TABLE \"工料机\"");
  unit.exec("ALTER TABLE \"工料机NEW\" RENAME TO \"工料机\"");
}

void RebuildBillTable(const UpgradeContext& context, Connection& unit, const std::string& table,
                      const ResourceIndex& library) {
  const std::vector<std::string> old_columns = TableColumns(unit, table);
  const bool had_specialty = ListsName(old_columns, kSpecialtyColumn);
  const std::vector<LayoutColumn> layout =
      table == "算量表" ? QuantityTableLayout(had_specialty) : BillTableLayout(had_specialty);
  const std::string work = table + "REW";
  unit.exec(platform::db::CreateTableSql({work, layout}, "main"));

  std::string names;
  for (const LayoutColumn& column : layout) {
    if (!ListsName(old_columns, column.name)) continue;
    if (!names.empty()) names += ", ";
    names += QuoteIdentifier(column.name);
  }
  unit.exec("INSERT INTO " + QuoteIdentifier(work) + " (" + names + ") SELECT " + names + " FROM " +
            QuoteIdentifier(table) + " ORDER BY Sort");
  unit.exec("DROP TABLE " + QuoteIdentifier(table));
  unit.exec("ALTER TABLE " + QuoteIdentifier(work) + " RENAME TO " + QuoteIdentifier(table));
  const std::string quoted = QuoteIdentifier(table);
  unit.exec("UPDATE " + quoted + " SET \"工程量\" = '' WHERE Mark IN ('段', '部', '描述')");
  if (!had_specialty) unit.exec("ALTER TABLE " + quoted + " ADD COLUMN \"定额专业\" TEXT(30)");

  struct Row {
    std::int64_t rowid;
    bool quota;
    std::string unit;
    std::string quantity;
    std::string memo;
  };
  std::vector<Row> rows;
  {
    Statement select = unit.prepare("SELECT rowid, Mark, \"单位\", \"工程量\", \"材料\" FROM " + quoted +
                                    " WHERE Mark IN ('项', '定额') ORDER BY Sort");
    while (select.step())
      rows.push_back({select.column(0).as_int64(), select.column(1).as_text() == "定额",
                      select.column(2).as_text(), select.column(3).as_text(), select.column(4).as_text()});
  }
  const QuantityDecimals decimals(context.ProgramFolder);
  Statement set_quantity = unit.prepare("UPDATE " + quoted + " SET \"工程量\" = ? WHERE rowid = ?");
  Statement set_memo = unit.prepare("UPDATE " + quoted + " SET \"材料\" = ? WHERE rowid = ?");
  int position = 0;
  for (const Row& row : rows) {
    if (context.Progress) context.Progress(++position, static_cast<int>(rows.size()));
    std::string quantity = row.quantity;
    if (context.QuantityRule == kNationalRule)
      quantity = RoundQuantity(context.QuantityRule, decimals, row.unit, row.quantity);
    set_quantity.bind(1, Value(quantity)).bind(2, Value(row.rowid)).execute();
    if (row.quota) set_memo.bind(1, Value(UpgradeMaterialMemo(row.memo, library))).bind(2, Value(row.rowid)).execute();
  }
}

UnitUpgrade UpgradeUnitDatabase(const UpgradeContext& context, std::string_view unit_folder,
                                std::string_view quota_rule, int clear_pricing) {
  // The rule becomes part of a path: anything but one plain name counts as a missing quota folder.
  const std::string rule(quota_rule);
  const std::string quota_folder = context.ProgramFolder + "\\定额_" + rule;
  if (!platform::IsPlainName(rule) || !platform::DirectoryExists(quota_folder))
    return UnitUpgrade::kNoQuotaFolder;

  Connection library_db;
  library_db.open(quota_folder + "\\" + rule + ".db", platform::db::OpenMode::kReadOnly);
  ResourceIndex library;
  library.Load(library_db);
  library_db.close();

  const std::string folder(unit_folder);
  const std::string unit_ini = folder + "\\000.GC";
  Connection unit;
  try {
    unit.open(folder + "\\工程库.db", platform::db::OpenMode::kExisting);
    platform::db::Transaction transaction(unit);
    for (const char* leftover : {"工料机NEW", "算量表REW", "清单表REW", "措施表REW"}) DropIfExists(unit, leftover);
    if (clear_pricing == 1) ClearPricing(unit, unit_ini);
    if (!InCurrentLayout(unit)) {
      RebuildResourceTable(context, unit, library);
      for (const char* table : {"算量表", "清单表", "措施表"}) RebuildBillTable(context, unit, table, library);
    }
    transaction.commit();
  } catch (const platform::db::DbError& error) {
    // The user must know which project and unit to mend: the folder names both.
    throw platform::db::DbError(UnitNamed(folder) + error.what(), error.code());
  } catch (const std::exception& error) {
    throw ConversionError(UnitNamed(folder) + error.what());
  }
  unit.close();

  IniWriteString(unit_ini, "工程版本", "工程版本", context.TargetIsV17 == 1 ? "V17" : "V16");
  IniWriteString(unit_ini, "工程档案", "工程量保留位数", context.QuantityRule);
  return UnitUpgrade::kUpgraded;
}

}  // namespace conversion
