#include "conversion/unit_upgrade.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "common/ini.h"
#include "common/text_helpers.h"
#include "conversion/archive.h"
#include "conversion/conversion_error.h"
#include "conversion/layouts.h"
#include "conversion/memo_upgrade.h"
#include "conversion/table_tools.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/table_spec.h"
#include "platform/db/transaction.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/readable_file.h"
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

// A fingerprint of what an upgrade may change in the unit database: the list of its tables (a leftover
// work table dropped counts), the columns of the four tables it rebuilds (each by name, with its
// declared type) and all their rows in stored order, each value with its column's name and its type.
// The columns are taken in the order of their names, not of their places: a rebuild that only moves a
// column (定额专业, which an earlier upgrade added last, to its place in the layout) keeps every value in
// the column of its name and changes nothing. Equal before and after: the upgrade changed nothing.
std::uint64_t UpgradedTablesFingerprint(Connection& unit) {
  std::uint64_t hash = 14695981039346656037ull;
  auto add = [&hash](const void* bytes, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
  };
  auto add_value = [&](const Value& value) {
    const Value::Storage& stored = value.storage();
    const char tag = static_cast<char>('0' + stored.index());
    add(&tag, 1);
    if (const auto* number = std::get_if<std::int64_t>(&stored)) add(number, sizeof *number);
    if (const auto* real = std::get_if<double>(&stored)) add(real, sizeof *real);
    const std::string* bytes = std::get_if<std::string>(&stored);
    if (const auto* blob = std::get_if<platform::db::Blob>(&stored)) bytes = &blob->bytes;
    if (bytes) {
      const std::uint64_t size = bytes->size();
      add(&size, sizeof size);
      add(bytes->data(), bytes->size());
    }
  };
  constexpr const char* kRebuilt[] = {"工料机", "算量表", "清单表", "措施表"};
  {
    // The declarations of the rebuilt tables are taken from their columns below, by name.
    Statement schema = unit.prepare("SELECT type, name, sql FROM sqlite_master ORDER BY type, name");
    while (schema.step()) {
      const bool rebuilt = schema.column(0).as_text() == "table" &&
                           std::any_of(std::begin(kRebuilt), std::end(kRebuilt), [&](const char* table) {
                             return platform::EqualsIgnoreAsciiCase(schema.column(1).as_text(), table);
                           });
      for (int i = 0; i < (rebuilt ? 2 : 3); ++i) add_value(schema.column(i));
    }
  }
  const std::vector<std::string> present = unit.table_names();
  for (const char* table : kRebuilt) {
    if (!ListsName(present, table)) continue;
    // The columns by name: their names, declared types and places in the rows read below.
    std::vector<std::pair<std::string, std::string>> columns;
    {
      Statement info = unit.prepare("SELECT name, type FROM pragma_table_info(?)");
      info.bind(1, Value(std::string(table)));
      while (info.step()) columns.emplace_back(info.column(0).as_text(), info.column(1).as_text());
    }
    std::vector<std::size_t> by_name(columns.size());
    for (std::size_t i = 0; i < by_name.size(); ++i) by_name[i] = i;
    std::sort(by_name.begin(), by_name.end(),
              [&](std::size_t a, std::size_t b) { return columns[a].first < columns[b].first; });
    for (const std::size_t i : by_name) {
      add_value(Value(columns[i].first));
      add_value(Value(columns[i].second));
    }
    Statement rows = unit.prepare("SELECT * FROM " + QuoteIdentifier(table) + " ORDER BY rowid");
    while (rows.step()) {
      const char row_tag = 'r';
      add(&row_tag, 1);
      for (const std::size_t i : by_name) add_value(rows.column(static_cast<int>(i)));
    }
  }
  return hash;
}

}  // namespace

std::optional<std::string> UnreadableUnit(const std::string& unit) {
  const std::string ini = unit + "\\000.gc";
  struct stat status {};
  if (::stat(platform::PathText(platform::ResolvePath(ini)).c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    return "无法读取单位工程 " + platform::ShownPath(ini) + "：" + SystemReasonText(errno);
  }
  if (const platform::FileCheck readable = platform::CheckReadableFile(ini); !readable)
    return readable.message;
  return std::nullopt;
}

bool SetIniValue(std::string_view file, std::string_view section, std::string_view key,
                 std::string_view value) {
  bool stored = false;
  if (!value.empty()) {
    stored = IniReadString(file, section, key, "") == value;
  } else {
    // An empty value reads as a missing key: the section's lines tell them apart.
    std::vector<std::string> lines;
    IniReadSection(file, section, lines);
    const std::string line = std::string(key) + "=";
    stored = std::any_of(lines.begin(), lines.end(), [&](const std::string& have) {
      return have.size() == line.size() && platform::EqualsIgnoreAsciiCase(have, line);
    });
  }
  if (stored) return false;
  IniWriteString(file, section, key, value);
  return true;
}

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
  const std::vector<std::string> old_columns = TableColumns(unit, "工料机");

  // The sixteen columns every old table has, in the order of the read below; then every other column
  // of the layout that the old table has too (an earlier upgrade's 增值税率, 含税价 ...): carried as
  // they are, so that a second rebuild loses nothing.
  static const char* const kRead[] = {"Sort", "输出", "甲评", "编号", "名称", "单位", "数量", "基价",
                                      "控制价", "信息价", "风险系数", "预算单价", "合价", "供应方",
                                      "三材", "Mark"};
  constexpr int kRequired = 16;
  std::vector<std::string> read(std::begin(kRead), std::end(kRead));
  for (const std::string& name : read)
    if (!ListsName(old_columns, name)) throw ConversionError("表 工料机 中没有列 " + name);
  for (const LayoutColumn& column : layout)
    if (column.name != "增值税率" && !ListsName(read, column.name) && ListsName(old_columns, column.name))
      read.push_back(column.name);
  const bool had_vat = ListsName(old_columns, "增值税率");
  if (had_vat) read.push_back("增值税率");

  unit.exec(platform::db::CreateTableSql({"工料机NEW", layout}, "main"));
  std::string names, marks;
  for (const std::string& name : read) {
    names += (names.empty() ? "" : ", ") + QuoteIdentifier(name);
    marks += marks.empty() ? "?" : ", ?";
  }
  Statement rows = unit.prepare("SELECT " + names + " FROM \"工料机\" ORDER BY Sort");
  const int vat_index = had_vat ? static_cast<int>(read.size()) - 1 : static_cast<int>(read.size());
  if (!had_vat) {
    names += ", \"增值税率\"";
    marks += ", ?";
  }
  Statement insert = unit.prepare("INSERT INTO \"工料机NEW\" (" + names + ") VALUES (" + marks + ")");
  auto type_of = [&](const std::string& name) {
    for (const LayoutColumn& column : layout)
      if (column.name == name) return column.type;
    return std::string("TEXT");
  };
  std::vector<std::string> types;
  for (const std::string& name : read) types.push_back(type_of(name));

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
    for (int i = 0; i < vat_index; ++i) {
      Value value = rows.column(i);
      if (i == 0 && !value.is_null()) value = Value(std::nearbyint(value.as_double()));  // halves to even
      if (i == 1 || i == 2) value = Value(std::int64_t{value.as_bool() ? 1 : 0});
      if (resource && i == 5 && platform::Trim(rows.column(4).as_text()) == "电") value = Value(resource->unit);
      if (resource && i == 7) value = Value(resource->price);
      insert.bind(i + 1, i < kRequired ? AsColumn(value, types[static_cast<std::size_t>(i)]) : value);
    }
    // 增值税率: the library's for a row priced from it, else the old table's (none before an upgrade).
    Value vat = had_vat ? rows.column(vat_index) : Value();
    if (resource) vat = AsColumn(Value(resource->vat), "REAL");
    insert.bind(vat_index + 1, vat);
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
  const std::string version = context.TargetIsV17 == 1 ? "V17" : "V16";
  bool data_changed = true;
  Connection unit;
  try {
    unit.open(folder + "\\工程库.db", platform::db::OpenMode::kExisting);
    platform::db::Transaction transaction(unit);
    const std::uint64_t before = clear_pricing == 1 ? 0 : UpgradedTablesFingerprint(unit);
    for (const char* leftover : {"工料机NEW", "算量表REW", "清单表REW", "措施表REW"}) DropIfExists(unit, leftover);
    if (clear_pricing == 1) ClearPricing(unit, unit_ini);
    RebuildResourceTable(context, unit, library);
    for (const char* table : {"算量表", "清单表", "措施表"}) RebuildBillTable(context, unit, table, library);
    // A unit upgraded before under the same rule comes out as it was: nothing is written, not even
    // the file's date changes.
    data_changed = clear_pricing == 1 || UpgradedTablesFingerprint(unit) != before;
    if (data_changed) transaction.commit();
  } catch (const platform::db::DbError& error) {
    // The user must know which project and unit to mend: the folder names both.
    throw platform::db::DbError(UnitNamed(folder) + error.what(), error.code());
  } catch (const std::exception& error) {
    throw ConversionError(UnitNamed(folder) + error.what());
  }
  unit.close();

  // The records say what the data now is: the version and the quantity rule its quantities follow.
  bool records_changed = SetIniValue(unit_ini, "工程版本", "工程版本", version);
  records_changed =
      SetIniValue(unit_ini, "工程档案", "工程量保留位数", context.QuantityRule) || records_changed;
  return data_changed || records_changed ? UnitUpgrade::kUpgraded : UnitUpgrade::kUnchanged;
}

}  // namespace conversion
