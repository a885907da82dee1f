// The material checks of a tender export: repeated codes and names among each unit's main materials and
// other items, and among its provisional-price materials.
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "checks/project/check_support.h"
#include "checks/project/project_checks.h"
#include "common/db_helpers.h"
#include "common/text_helpers.h"
#include "platform/db/error.h"
#include "platform/db/table_cursor.h"
#include "platform/db/value.h"
#include "platform/shared_folders/paths.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace checks::project {

namespace {

using platform::db::Connection;

// The units of the project tree that have a 工程号, in Sort order; none, after the message "打开库出错"
// naming the file and the table, when the tree cannot be read. False, after a message, when a 工程号 is
// not one plain folder name (such a unit is never opened).
bool ReadUnits(Connection& connection, std::vector<ProjectUnit>& units) {
  try {
    auto rows = connection.prepare("SELECT \"工程号\", \"工程名称\" FROM \"项目_工程项目\" ORDER BY \"Sort\"");
    while (rows.step()) {
      ProjectUnit unit{rows.column(0).as_text(), rows.column(1).as_text(), {}};
      if (unit.number.empty()) continue;
      if (!platform::IsPlainName(unit.number)) {
        platform::ui::ShowMessage("工程号“" + unit.number + "”不是一个文件夹名，材料检查未进行");
        return false;
      }
      units.push_back(std::move(unit));
    }
  } catch (const platform::db::DbError&) {
    // A tree that cannot be read leaves the report empty: the export goes on, the message names it.
    units.clear();
    DbOpenFailed("打开库出错", connection.file(), "项目_工程项目");
  }
  return true;
}

// The rows of a table of a unit's work database in Sort order, as texts of the columns asked for: none
// when the table does not exist. A table that exists but cannot be read is passed over: nullopt, after
// "打开库出错" naming the unit, its file and the table. A column the table lacks raises ExportDataError.
using Rows = std::vector<std::vector<std::string>>;
std::optional<Rows> ReadUnitTable(Connection& unit_db, const ProjectUnit& unit, std::string_view table,
                                  std::initializer_list<std::string_view> columns) {
  Rows rows;
  if (DbStoredTableName(unit_db, table).empty()) return rows;
  platform::db::TableCursor cursor;
  if (!DbOpenCursor(unit_db, cursor, table, columns, "Sort")) return std::nullopt;
  RequireColumns(cursor, UnitOwner(unit.number), table, columns);
  try {
    for (; !cursor.eof(); cursor.next()) {
      std::vector<std::string> row;
      for (size_t i = 0; i < columns.size(); ++i) row.push_back(cursor.text(static_cast<int>(i)));
      rows.push_back(std::move(row));
    }
  } catch (const platform::db::DbError& error) {
    // A page met further on that cannot be read: the table is passed over whole, as one whose first
    // page cannot be read.
    if (error.disk_full()) throw;
    DbOpenFailed("打开库出错", unit_db.shown_file(), table, error.reason());
    return std::nullopt;
  }
  return rows;
}

// Walks the units: `check` gets each unit and its work database (not open when the unit has none);
// the unit owns what is opened meanwhile, so the messages name it. A unit whose database cannot be
// opened is passed over after the message "打开库出错" naming it. False, after a message, when a 工程号
// is not one plain folder name.
bool ForEachUnit(Connection& connection, std::string_view project_folder,
                 const std::function<void(const ProjectUnit&, Connection&)>& check) {
  std::vector<ProjectUnit> units;
  if (!ReadUnits(connection, units)) return false;
  for (const ProjectUnit& unit : units) {
    const DbOpenOwner owner(UnitOwner(unit.number));
    const std::string file = std::string(project_folder) + "\\" + unit.number + "\\工程库.DB";
    Connection unit_db;
    try {
      if (platform::FileExists(file)) unit_db.open(file, platform::db::OpenMode::kReadOnly);
    } catch (const platform::db::DbError& error) {
      // A unit whose database cannot be opened is passed over, as one without it.
      DbOpenFailed("打开库出错", file, {}, error.reason());
      continue;
    }
    if (unit_db.is_open()) check(unit, unit_db);
  }
  return true;
}

// The codes or names seen so far in one table of one unit.
class Seen {
 public:
  // True when the text was seen before; otherwise it is kept.
  bool Repeated(const std::string& text) {
    if (std::find(texts_.begin(), texts_.end(), text) != texts_.end()) return true;
    texts_.push_back(text);
    return false;
  }

 private:
  std::vector<std::string> texts_;
};

std::string LinesText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Repeated codes and names among the rows that `tested` accepts; `heading` (when not empty) goes before
// the first line.
void CheckCodesAndNames(const Rows& rows, const std::function<bool(const std::vector<std::string>&)>& tested,
                        const std::string& unit_name, std::string_view heading, std::vector<std::string>& lines) {
  Seen codes;
  Seen names;
  bool headed = heading.empty();
  auto add = [&](std::string line) {
    if (!headed) lines.emplace_back(heading);
    headed = true;
    lines.push_back(std::move(line));
  };
  for (const auto& row : rows) {
    if (!tested(row)) continue;
    const std::string code = platform::Trim(row[3]);
    const std::string name = platform::Trim(row[4]);
    if (codes.Repeated(code)) add(unit_name + "：" + code + " ...材料编码重复");
    if (names.Repeated(name)) add(unit_name + "：" + name + " ...材料名称重复");
  }
}

const std::initializer_list<std::string_view> kResourceColumns = {"Mark", "供应方", "输出", "编号", "名称"};

}  // namespace

bool CheckMaterialDuplicates(Connection& connection, std::string_view project_folder, std::string& report) {
  report.clear();
  std::vector<std::string> lines;
  const bool ran = ForEachUnit(connection, project_folder, [&](const ProjectUnit& unit, Connection& unit_db) {
    auto main_material = [](const std::vector<std::string>& row) {
      static const std::vector<std::string> kSkippedMarks = {"合计", "分类", "配比", "普通砼", "泵送砼", "人工"};
      const std::string& supplier = row[1];
      const bool output = platform::db::Value(row[2]).as_bool();
      return std::find(kSkippedMarks.begin(), kSkippedMarks.end(), row[0]) == kSkippedMarks.end() &&
             supplier != "甲供" && supplier != "甲供暂估" && supplier != "乙供暂估" && output;
    };
    if (const auto resources = ReadUnitTable(unit_db, unit, "工料机", kResourceColumns))
      CheckCodesAndNames(*resources, main_material, unit.name, "主要材料：", lines);

    bool headed = false;
    struct OtherTable {
      std::string_view table;
      std::string_view finding;
    };
    for (const OtherTable other : {OtherTable{"其他_暂列表", " ...【其他项目】暂列金额名称重复"},
                                   OtherTable{"其他_专业表", " ...【其他项目】专业工程暂估价名称重复"}}) {
      const std::optional<Rows> rows = ReadUnitTable(unit_db, unit, other.table, {"Mark", "名称"});
      if (!rows) continue;
      Seen names;
      for (const auto& row : *rows) {
        if (row[0] == "合计") continue;
        const std::string name = platform::Trim(row[1]);
        if (!names.Repeated(name)) continue;
        if (!headed) lines.emplace_back("其他项目：");
        headed = true;
        lines.push_back(unit.name + "：" + name + std::string(other.finding));
      }
    }
  });
  if (!ran) return false;
  if (!lines.empty()) lines.emplace_back("\r\n[提示]: 电子评标要求材料名称唯一、编码唯一，请返回工程修改!\r\n");
  report = LinesText(lines);
  return true;
}

bool CheckProvisionalMaterials(Connection& connection, std::string_view project_folder, std::string& report) {
  report.clear();
  std::vector<std::string> lines;
  const bool ran = ForEachUnit(connection, project_folder, [&](const ProjectUnit& unit, Connection& unit_db) {
    auto provisional = [](const std::vector<std::string>& row) {
      return !row[3].empty() && row[0] != "合计" && row[0] != "分类" && ContainsText(row[1], "暂估");
    };
    if (const auto resources = ReadUnitTable(unit_db, unit, "工料机", kResourceColumns))
      CheckCodesAndNames(*resources, provisional, unit.name, "", lines);
  });
  if (!ran) return false;
  report = LinesText(lines);
  return true;
}

}  // namespace checks::project
