// The item-code and quantity-decimal check of a tender export.
#include <algorithm>
#include <string>
#include <vector>

#include "checks/project/project_checks.h"
#include "common/db_helpers.h"
#include "common/number_forms.h"
#include "common/settings.h"
#include "common/text_helpers.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "platform/shared_folders/paths.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace checks::project {

namespace {

using platform::db::Connection;
using platform::db::Value;

constexpr std::string_view kItemTable = "预算_分部和措施表";
constexpr std::string_view kPreTaxTable = "预算_税前表";
// The working copy: a temporary table of the check's connection, so the project file is only read.
constexpr std::string_view kScratch = "temp.\"清单项目重复\"";
constexpr int kCodeDigits = 12;

// SQLite matches table names without regard to ASCII case, so the comparison does the same.
bool HasMainTable(Connection& connection, std::string_view table) {
  for (const std::string& name : connection.table_names()) {
    if (platform::EqualsIgnoreAsciiCase(name, table)) return true;
  }
  return false;
}

// Adds the line unless the list already holds it.
void AddOnce(std::vector<std::string>& list, std::string line) {
  if (std::find(list.begin(), list.end(), line) == list.end()) list.push_back(std::move(line));
}

std::string ListText(const std::vector<std::string>& list) {
  std::string text;
  for (const std::string& line : list) text += line + "\r\n";
  return text;
}

// The digits at the end of the code.
int TrailingDigits(std::string_view code) {
  // Counting stops at the first non-digit from the right: "010101001001" gives 12, "0101-001"
  // gives 3.
  int count = 0;
  for (auto at = code.rbegin(); at != code.rend() && *at >= '0' && *at <= '9'; ++at) ++count;
  return count;
}

struct ItemRow {
  double sort = 0;
  std::string mark;
  std::string seq;
  std::string code;
  std::string name;
  std::string unit;
  double quantity = 0;
};

// Copies the item table into the working table and appends the pre-tax rows behind it, their Sort
// going on from the last one.
void BuildWorkingTable(Connection& connection) {
  // A temporary table lives as long as its connection, so one left by an earlier check would make
  // the CREATE below fail.
  connection.exec("DROP TABLE IF EXISTS " + std::string(kScratch));
  connection.exec("CREATE TEMP TABLE \"清单项目重复\" AS SELECT * FROM main." +
                  platform::db::QuoteIdentifier(kItemTable) + " ORDER BY \"Sort\"");
  // SELECT * copies whatever columns the item table has. 附注信息, which will hold the unit label, is
  // added only when the copy lacks it, because adding an existing column is an error.
  auto note_column = connection.prepare("SELECT count(*) FROM pragma_table_info('清单项目重复', 'temp') WHERE name = '附注信息'");
  if (note_column.step() && note_column.column(0).as_int64() == 0)
    connection.exec("ALTER TABLE " + std::string(kScratch) + " ADD COLUMN \"附注信息\" TEXT");
  auto last = connection.prepare("SELECT \"Sort\" FROM " + std::string(kScratch) + " ORDER BY \"Sort\" DESC LIMIT 1");
  // With a last Sort of 40 the first pre-tax row gets 41; with an empty item table it gets 1. The
  // pre-tax table's own Sort only decides the order of its rows.
  double next = last.step() ? last.column(0).as_double() : 0;
  platform::db::Transaction transaction(connection);
  auto rows = connection.prepare("SELECT \"序号\", \"编号\", \"名称\", \"单位\", \"工程量\", \"Mark\" FROM main." +
                                 platform::db::QuoteIdentifier(kPreTaxTable) + " ORDER BY \"Sort\"");
  auto insert = connection.prepare("INSERT INTO " + std::string(kScratch) +
                                   " (\"Sort\", \"序号\", \"编号\", \"名称\", \"单位\", \"工程量\", \"Mark\")"
                                   " VALUES (?, ?, ?, ?, ?, ?, ?)");
  while (rows.step()) {
    insert.bind(1, Value(++next));
    // Parameter 1 is the new Sort, so column i goes to parameter i + 2. The SELECT and INSERT
    // lists must therefore keep the same column order.
    for (int i = 0; i < 6; ++i) insert.bind(i + 2, Value(rows.column(i).as_text()));
    insert.execute();
  }
  transaction.commit();
}

std::vector<ItemRow> ReadWorkingRows(Connection& connection) {
  std::vector<ItemRow> rows;
  auto select = connection.prepare("SELECT \"Sort\", \"Mark\", \"序号\", \"编号\", \"名称\", \"单位\", \"工程量\" FROM " +
                                   std::string(kScratch) + " ORDER BY \"Sort\"");
  while (select.step()) {
    const Value quantity = select.column(6);
    double number = 0;
    // The quantity may arrive as a number or as text, since the pre-tax rows were bound as text.
    if (quantity.is_number()) number = quantity.as_double();
    else platform::ParseDouble(quantity.as_text(), number);
    rows.push_back({select.column(0).as_double(), select.column(1).as_text(), select.column(2).as_text(),
                    select.column(3).as_text(), select.column(4).as_text(), select.column(5).as_text(), number});
  }
  return rows;
}

// The findings of the check: duplicates first, then the decimal and code-length lines, then the
// closing warning when there were duplicates.
std::string ItemCodeReport(Connection& connection) {
  const QuantityDecimalRules rules = QuantityDecimalRules::Load();
  std::vector<std::string> findings;
  std::vector<std::string> duplicates;
  BuildWorkingTable(connection);

  // Each unit's rows, from its header row through its last tested item, carry its label.
  auto& label_rows = connection.cached("UPDATE " + std::string(kScratch) +
                                       " SET \"附注信息\" = ? WHERE \"Sort\" >= ? AND \"Sort\" <= ?");
  std::string label;
  double start = 0;
  double last = 0;
  // Writes the current label over the Sort range of the unit just passed. A header at 10 with
  // tested items up to 14 labels rows 10 to 14. A unit without tested items has last below start,
  // so the range matches no row.
  auto label_unit = [&] {
    // Both are 0 while no header or item has been seen, so the call at the first header has
    // nothing to label.
    if (start == last) return;
    label_rows.bind(1, Value(label)).bind(2, Value(start)).bind(3, Value(last));
    label_rows.execute();
  };
  // The rows are read whole before the loop starts, so the label updates run with no SELECT still
  // open on the same table.
  for (const ItemRow& row : ReadWorkingRows(connection)) {
    if (row.mark == "工程") {
      // The finished unit must be labelled before start and label change to those of the new one.
      label_unit();
      start = row.sort;
      label = "【" + row.name + "】";
      continue;
    }
    // Only items with a 序号 are tested, and only they move the end of the unit's range.
    if (row.mark != "项" || row.seq.empty()) continue;
    last = row.sort;
    const int allowed = rules.Limit(row.unit, FloatToStr(row.quantity));
    // Compared with -1 and not with 0, because 0 is a real limit: no decimals allowed.
    if (allowed != -1) {
      AddOnce(findings, label + " 单位工程:" + row.code + "(" + row.unit + ")应取 " + std::to_string(allowed) + " 位小数");
    }
    // A code with a B in either case is exempt from the length test. "010101001" ends in only 9
    // digits and is reported.
    if (platform::AsciiUpper(row.code).find('B') == std::string::npos && TrailingDigits(row.code) < kCodeDigits) {
      AddOnce(findings, label + " 单位工程:" + row.code + "：清单项目编码必须是12位，请检查！");
    }
  }
  // No header follows the last unit, so it is labelled here, before the grouping below relies on
  // the labels.
  label_unit();

  // Grouping by code and label finds repeats inside one unit: the same code under two different
  // labels is no duplicate, and a code used three times under one label gives one line.
  auto repeated = connection.prepare("SELECT \"编号\", \"附注信息\" FROM " + std::string(kScratch) +
                                     " WHERE \"Mark\" = '项' GROUP BY \"编号\", \"附注信息\" HAVING count(*) > 1");
  while (repeated.step()) {
    AddOnce(duplicates, repeated.column(1).as_text() + " 单位工程重复项目编码:" + repeated.column(0).as_text());
  }
  // Releases the SELECT first, as SQLite refuses to drop a table while a statement is still
  // reading it.
  repeated = {};
  connection.exec("DROP TABLE IF EXISTS " + std::string(kScratch));

  std::string report = ListText(duplicates);
  const std::string findings_text = ListText(findings);
  // The decimal and length findings follow the duplicates after a blank line. The closing warning
  // depends on duplicates alone, so a report with only these findings ends without it.
  if (!platform::TrimView(findings_text).empty()) report += "\r\n" + findings_text;
  if (!platform::TrimView(ListText(duplicates)).empty()) {
    for (int i = 0; i < 6; ++i) report += "\r\n";
    report += "警告：工程的清单编码必须唯一，请返回修改！";
  }
  return report;
}

}  // namespace

// ItemCodeReport loads the rules once and asks Limit for each tested row; QuantityDecimalsLimit
// loads them again on every call, so it suits single questions.
QuantityDecimalRules QuantityDecimalRules::Load() {
  QuantityDecimalRules rules;
  rules.mapping_ = IniSnapshot(HostExeFolder() + "/集成工具/GxZb.QnSys");
  return rules;
}

// Returns the allowed decimals when the quantity has more, else -1. With an entry of "2" for the
// unit, "12.345" has 3 decimals and gives 2, while "12.3" gives -1. A unit without an entry gives
// -1 for any quantity.
int QuantityDecimalRules::Limit(std::string_view unit, std::string_view quantity) const {
  const size_t point = quantity.find('.');
  const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(quantity.size() - point - 1);
  const std::string allowed = mapping_.Read("工程量类型", unit);
  if (allowed.empty()) return -1;
  const std::int64_t limit = LeadingInteger(allowed);
  return limit < decimals ? static_cast<int>(limit) : -1;
}

int QuantityDecimalsLimit(std::string_view unit, std::string_view quantity) {
  return QuantityDecimalRules::Load().Limit(unit, quantity);
}

// False means only that a database error stopped the check and was shown. Findings come back as
// true with a non-empty report, so a caller must look at both. A table name other than the item
// table's gives true and an empty report.
bool CheckItemCodes(Connection& connection, std::string_view /*project_folder*/, std::string_view table_name,
                    std::string& report) {
  report.clear();
  if (table_name != kItemTable) return true;
  // Either bill that cannot be opened ends the check with an empty report, so the export goes on; the
  // pre-tax bill is opened first.
  for (const std::string_view table : {kPreTaxTable, kItemTable}) {
    if (!HasMainTable(connection, table)) {
      DbOpenFailed("打开库出错", connection.shown_file(), table);
      return true;
    }
  }
  try {
    report = ItemCodeReport(connection);
  } catch (const platform::db::DbError& error) {
    // An error thrown inside ItemCodeReport skips the drop at its end, so the working table is
    // removed here.
    connection.exec("DROP TABLE IF EXISTS " + std::string(kScratch));
    platform::ui::ShowMessage("清单编码检查出错：" + std::string(error.what()));
    return false;
  }
  return true;
}

}  // namespace checks::project
