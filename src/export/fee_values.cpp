/*
 * Goes through the units of the project tree and gathers one text of findings on zero fees and
 * blank other-item rows. CheckFeeValues hands each usable unit to a FeeValueCheck, which reads the
 * configured fee names once and appends to the caller's findings string. Within a unit the fee
 * test runs first, and when it returns false the blank-row test is skipped too. With no fee names
 * configured, the fee test is left out and the blank-row test still runs.
 */
#include "export/fee_values.h"

#include <memory>
#include <optional>

#include "common/db_helpers.h"
#include "common/ini.h"
#include "common/text_helpers.h"
#include "export/project_tree_units.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/shared_folders/paths.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace xml_export {

namespace {

using platform::db::Connection;
using platform::db::QuoteIdentifier;

constexpr std::string_view kWholeProjectSection = "工程总价汇总表";

struct OtherItemTable {
  std::string_view table;
  std::string_view text;
};
// Each text is appended straight after " 工程", so its leading dots or spaces are part of the line
// shown: a unit named A gives "A 工程...【其他项目】暂列金额明细表有空行，请检查".
constexpr OtherItemTable kOtherItemTables[] = {
    {"其他_暂列表", "...【其他项目】暂列金额明细表有空行，请检查"},
    {"其他_计日工", "  【其他项目】计日工表有空行，请检查"},
    {"其他_承包表", "  【其他项目】总承包服务计价表有空行，请检查"},
    {"其他_专业表", "  【其他项目】专业工程暂估价表有空行，请检查"},
};

bool HasColumn(Connection& db, const std::string& table, std::string_view column) {
  auto columns = db.prepare("SELECT 1 FROM pragma_table_info(?) WHERE name=? COLLATE NOCASE");
  columns.bind(1, table);
  columns.bind(2, std::string(column));
  return columns.step();
}

// A database of the unit opened for reading; null when the file does not exist, or after the message
// "打开库出错" naming it when it cannot be opened (the unit is then passed over).
std::unique_ptr<Connection> OpenExisting(const std::string& file) {
  if (!platform::FileExists(file)) return nullptr;
  auto db = std::make_unique<Connection>();
  try {
    db->open(file, platform::db::OpenMode::kReadOnly);
  } catch (const platform::db::DbError& error) {
    DbOpenFailed("打开库出错", file, {}, error.reason());
    return nullptr;
  }
  return db;
}

class FeeValueCheck {
 public:
  // A blank setting leaves fee_names_ empty, which Unit takes as the fee test being switched off.
  // The text is trimmed only for this test and is split as it stands.
  FeeValueCheck(ProjectExport& project, std::string& findings) : project_(project), findings_(findings) {
    const std::string configured = project.job.mapping.Read("费用检查(预算_系统值)", "费用名称");
    if (!platform::Trim(configured).empty()) fee_names_ = CheckedFeeNames(configured);
  }

  void Unit(const ProjectTreeUnit& unit) {
    const std::string unit_dir = project_.project_dir + "\\" + unit.number;
    const DbOpenOwner owner("单位工程 " + unit.number);
    if (!fee_names_.empty() && !TestFees(unit, unit_dir)) return;
    TestOtherItems(unit, unit_dir);
  }

 private:
  void Add(const ProjectTreeUnit& unit, std::string_view text) {
    findings_ += unit.name;
    findings_ += text;
    findings_ += "\r\n";
  }

  // The text of the unit's [取费标准] lines when a bid export narrows the test; nullopt otherwise.
  std::optional<std::string> FeeStandardText(const std::string& unit_dir) const {
    const std::string fee_list = unit_dir + "\\GxZb.Gf";
    // nullopt means that the rows are not narrowed by section. That differs from an empty text,
    // which comes from a GxZb.Gf without such lines and lets no row through.
    if (!project_.job.IsBid() || !platform::FileExists(fee_list)) return std::nullopt;
    std::vector<std::string> lines;
    IniReadSection(fee_list, "取费标准", lines);
    return JoinText(lines, "\r\n");
  }

  // False when the unit has no 预算_系统值 (it then gets no empty-row test either).
  bool TestFees(const ProjectTreeUnit& unit, const std::string& unit_dir) {
    std::unique_ptr<Connection> db = OpenExisting(unit_dir + "\\汇总库.DB");
    if (!db) return false;
    const std::string table = DbStoredTableName(*db, "预算_系统值");
    if (table.empty()) return false;
    const std::optional<std::string> fee_standards = FeeStandardText(unit_dir);
    // The section name is read from 段名 where the table has that column and from Mc otherwise, so
    // this is settled before the query is built.
    const std::string section_column = HasColumn(*db, table, "段名") ? "段名" : "Mc";
    auto rows = db->prepare("SELECT " + QuoteIdentifier(section_column) + ", \"系统值\" FROM " +
                            QuoteIdentifier(table) + " ORDER BY \"Sort\"");
    while (rows.step()) {
      const std::string section = rows.column(0).as_text();
      // The section only has to occur somewhere in the joined lines: 土建 passes when a line reads
      // 土建工程. In a narrowed test a row without a section name is left out.
      if (fee_standards && (section.empty() || !ContainsText(*fee_standards, section))) continue;
      if (section == kWholeProjectSection) continue;
      const std::string values = rows.column(1).as_text();
      for (const std::string& fee : fee_names_) {
        const std::optional<std::string> value = SystemValueOf(values, fee);
        // The comparison is numeric, so "0" and "0.00" are both reported. A fee without a line in
        // this row gives nullopt and no finding.
        if (value && LeadingNumber(*value) == 0)
          Add(unit, " 工程【" + section + "】" + fee + "  该费用为0值，请检查");
      }
    }
    return true;
  }

  void TestOtherItems(const ProjectTreeUnit& unit, const std::string& unit_dir) {
    std::unique_ptr<Connection> db = OpenExisting(unit_dir + "\\工程库.DB");
    if (!db) return;
    for (const OtherItemTable& other : kOtherItemTables) {
      const std::string table = DbStoredTableName(*db, other.table);
      if (table.empty()) continue;
      auto rows = db->prepare("SELECT \"编号\", \"名称\" FROM " + QuoteIdentifier(table));
      while (rows.step()) {
        // Both cells must be blank: a row with only a code or only a name passes. The first blank
        // row ends the table's loop, so three blank rows still give one finding.
        if (platform::Trim(rows.column(0).as_text()).empty() &&
            platform::Trim(rows.column(1).as_text()).empty()) {
          Add(unit, " 工程" + std::string(other.text));
          break;
        }
      }
    }
  }

  ProjectExport& project_;
  // Refers to the string owned by CheckFeeValues, which has to outlive this object.
  std::string& findings_;
  std::vector<std::string> fee_names_;
};

}  // namespace

// Blanks around a piece are kept, and SystemValueOf compares names without trimming: "A| B" looks
// for a line named " B", not "B".
std::vector<std::string> CheckedFeeNames(std::string_view configured) {
  if (!ContainsText(configured, "|")) return {std::string(configured)};
  return SplitText(configured, "|");
}

// Only the first "=" divides a line, so "A=1=2" gives "1=2" for A. Lines without "=" are passed
// over, and of two lines with the same name the first one counts.
std::optional<std::string> SystemValueOf(std::string_view system_values, std::string_view fee) {
  for (const std::string& line : SplitLines(system_values)) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos && platform::EqualsIgnoreAsciiCase(std::string_view(line).substr(0, equals), fee))
      return line.substr(equals + 1);
  }
  return std::nullopt;
}

CheckResult CheckFeeValues(ProjectExport& project) {
  std::string findings;
  const auto units = ReadProjectTreeUnits(project.project_db);
  if (!units) return {};
  FeeValueCheck check(project, findings);
  for (const ProjectTreeUnit& unit : *units) {
    if (unit.number.empty()) continue;
    // A 工程号 that is not one folder name never opens anything outside the project.
    if (!platform::IsPlainName(unit.number)) continue;
    check.Unit(unit);
  }
  // Add puts visible text into each finding, so a blank string here means that nothing was found.
  if (platform::Trim(findings).empty()) return {};
  return {findings, true};
}

}  // namespace xml_export
