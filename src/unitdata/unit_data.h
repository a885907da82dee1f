// What the section writers of an exported file read: the export's settings (ExportContext, one per
// export) and the unit project being written (UnitContext, made afresh for every unit, so no state of
// one unit reaches the next).
//
// The writers only read: a unit's databases are opened for reading and are never created, INI files
// are read once per export (the mapping file) or once per unit (000.gc, GxZb.Gf). Where a unit's data
// cannot be used as the writers need it (a formula that does not evaluate, a column a table lacks, a
// number column holding text) they raise ExportDataError, which names the unit, the table, the row and
// the cause; the export job shows it and saves nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/bid_form_mode.h"
#include "common/ini_snapshot.h"
#include "platform/db/connection.h"
#include "platform/db/data_set.h"

namespace xml_export {

// The settings of one export, set by the export job before the first unit.
struct ExportContext {
  ::BidFormMode mode = ::BidFormMode::Bid;  // Tender, Bid or ControlPrice: the kind of file written
  bool new_standard = false;                // write the attributes and translations of the new standard
  bool skip_analysis_tables = false;        // control price: leave the analysis details out
  bool skip_zero_measures = false;          // bid: leave out measure items whose amount is 0
  bool host_is_v17 = true;                  // the host is version V17
  std::string root_folder;                  // the program folder, ending with a separator
  std::string mapping_ini_path;             // root_folder + "集成工具\GxZb.QnSys"
  IniSnapshot mapping;                      // that file, read once for the export

  bool IsTender() const { return mode == ::BidFormMode::Tender; }
  bool IsBid() const { return mode == ::BidFormMode::Bid; }
  bool IsControlPrice() const { return mode == ::BidFormMode::ControlPrice; }
};

// An export context over the program folder (which ends with a separator): mapping path set and the
// mapping file read. A missing mapping file reads as an empty one.
ExportContext MakeExportContext(std::string root_folder, ::BidFormMode mode);

// One fee standard of a unit: a line "取费标准ID=取费标准名称|fee-table key".
struct FeeStandardLine {
  std::string line;           // the line as read from GxZb.Gf or as built
  std::int32_t id = 0;        // leading digits of the text before the first "=" (0 when none)
  std::string name;           // between that "=" and the first "|" after it; empty without a "|"
  std::string fee_table_key;  // the trimmed text after the first "|"; the whole line without a "|"
};
FeeStandardLine ParseFeeStandardLine(std::string line);

// One line of section 专业工程取费表 of the unit's 000.gc: fee-table key and table name.
struct SpecialtyFeeTable {
  std::string key;
  std::string table;
};

// The unit project the writers work on.
struct UnitContext {
  std::string unit_dir;    // project folder, "\" and the unit's 工程号; no trailing separator
  std::string unit_no;     // the 工程号 (the folder's last name), for messages
  IniSnapshot unit_ini;    // the unit's 000.gc
  IniSnapshot fee_list;    // the unit's GxZb.Gf (empty when it has none)
  std::string quota_rule_name;   // QuotaRuleName: [工程档案] 定额规则 of 000.gc
  std::string quota_library_no;  // QuotaLibraryNo: its number from the mapping file, else 11010105
  bool unit_has_gf = false;      // UnitHasGf: the unit has a GxZb.Gf and the file written is a bid
  std::string tax_method_suffix; // TaxMethodSuffix: "_一般计税法" or "_简易计税法"
  platform::db::Connection work_db;     // SqConDw: the unit's 工程库.DB, read only
  platform::db::Connection summary_db;  // SqConDwHz: the unit's 汇总库.DB, read only

  // The fee-standard state built by WriteFeeStandards for the later writers of the unit.
  std::vector<FeeStandardLine> fee_standards;              // FeeStandardList, in file order
  std::vector<SpecialtyFeeTable> specialty_fee_tables;     // SpecialtyFeeTables, all lines of 000.gc
  std::vector<std::pair<std::int32_t, std::string>> fee_standard_quota_libs;  // 取费标准ID -> 定额库号
  std::string default_specialty_fee_table;  // DefaultSpecialtyFeeTable, as read
  std::int32_t default_fee_standard_id = 0; // DefaultFeeStandardId; 0 when none is the default

  // The bill items and quotas the writers left out because their quantity is there but is no number,
  // one line each ("清单项目 编码 … 名称 … 工程量=“…”", "定额项目 …"), in the order met, each row once
  // however often it is walked.
  std::vector<std::string> items_left_out;
  void NoteItemLeftOut(const std::string& table, int row, std::string line);

  std::string WorkDbFile() const { return unit_dir + "\\工程库.DB"; }
  std::string SummaryDbFile() const { return unit_dir + "\\汇总库.DB"; }
  // The table that SpecialtyFeeTables names for a fee-table key (ASCII case ignored); none when the
  // key has no line.
  std::optional<std::string> FeeTableOfKey(std::string_view key) const;
  // The 定额库号 written for a fee standard; empty when it was not written.
  std::string QuotaLibraryOf(std::int32_t fee_standard_id) const;

  // A table of the summary database read whole in Sort order (DbOpenTable), once per unit: the BoQ
  // section and every fee-standard pass of the unit-price measures walk 预算_分部和措施表, the largest
  // table of a unit. Null when the table is missing or cannot be opened, after the database helpers'
  // message "打开库出错" (DbOpenFailed), shown once.
  // Each walker positions the rows itself.
  platform::db::DataSet* SummaryTableInSortOrder(std::string_view table);

 private:
  // Declared after the connections, so the rows go before the connection they were read on.
  std::map<std::string, std::unique_ptr<platform::db::DataSet>, std::less<>> summary_tables_;
  std::set<std::pair<std::string, int>> rows_left_out_;  // table and row of each line of items_left_out
};

// The fee-table key of the unit as a whole.
inline constexpr std::string_view kWholeUnitKey = "工程总价";

// One part of a section split by fee standard (费用汇总, 其他项目 and others): the unit as a whole first
// (取费标准ID 0), then one per line of FeeStandardList in its order.
struct FeeStandardPass {
  std::int32_t id = 0;
  // "工程总价" for the unit as a whole, except that a unit with exactly one fee standard gives the whole
  // unit's pass that fee standard's key.
  std::string fee_table_key;
  const FeeStandardLine* fee_standard = nullptr;  // the pass's fee standard; none for the unit as a whole
  const FeeStandardLine* key_owner = nullptr;     // the fee standard whose key the pass has, if any

  bool whole_unit() const { return fee_standard == nullptr; }
};
std::vector<FeeStandardPass> FeeStandardPasses(const UnitContext& unit);

// A unit's preparation for its export: the unit folder's 000.gc and GxZb.Gf read, QuotaRuleName and
// QuotaLibraryNo set. The databases are opened by WriteUnitSections.
std::unique_ptr<UnitContext> PrepareExportUnit(const ExportContext& job, std::string_view unit_dir);

// A unit's data that the writers cannot use as they need it. The message reads, for example,
// "单位工程 51：费用_总价措施表专业 第 3 行计算式“A*2%”无法计算".
class ExportDataError : public std::runtime_error {
 public:
  ExportDataError(const UnitContext& unit, std::string_view table, int row, std::string_view cause);
  // A fault of the unit that belongs to no row of a table.
  ExportDataError(const UnitContext& unit, std::string_view cause);
  // A fault of the project's own data (its summary, a unit's archive, a table the project checks read
  // that lacks a column), the message as given.
  explicit ExportDataError(const std::string& message);
};

// Who owns a unit's tables, as a message about them names it: "单位工程 51".
std::string UnitOwner(std::string_view number);

// The fault of a table that lacks a column its reader needs, named as a database that cannot be read
// past is named: its owner, its file, the table and the column
// ("数据库出错（单位工程 51：…/51/工程库.DB）：表 工料机 缺少列 输出").
ExportDataError MissingColumnError(std::string_view owner, std::string_view file, std::string_view table,
                                   std::string_view column);

// A column that a writer reads at every row of a table: its position is found at the first row that
// reads it (a missing column raises there, as when it is read by name) and kept until the rows are
// opened again, so no row looks its columns up by name. The name is not copied: a literal.
class UnitColumn {
 public:
  explicit UnitColumn(std::string_view name) : name_(name) {}
  std::string_view name() const { return name_; }

 private:
  friend class UnitRows;
  std::string_view name_;
  mutable std::uint64_t columns_id_ = 0;  // the DataSet::columns_id the position was found in
  mutable int index_ = -1;
};

// The rows of one table of a unit as a writer reads them: texts and numbers by column name, with any
// fault raised as ExportDataError naming the unit, the table and the 1-based row; a column the table
// lacks is a fault of the table, named with its database's file (MissingColumnError).
class UnitRows {
 public:
  UnitRows(const UnitContext& unit, platform::db::DataSet& rows, std::string table)
      : unit_(&unit), rows_(&rows), table_(std::move(table)) {}

  // The column's text at the current row ("" for no value). A missing column raises.
  std::string Text(std::string_view column) const;
  // The column's text as the data set renders it: a real number in the general number form
  // (FloatToStr), a whole number in decimal digits, a text as stored, "" for no value. A missing
  // column raises.
  std::string Rendered(std::string_view column) const;
  // The column's number at the current row (0 for no value or blanks). A missing column or a text
  // that is no number raises.
  double Number(std::string_view column) const;
  // The column's tick (a Boolean column; no value is not ticked). A missing column raises.
  bool Flag(std::string_view column) const;
  bool Has(std::string_view column) const { return rows_->has_field(column); }
  // The same by a column's kept position.
  std::string Text(const UnitColumn& column) const;
  std::string Rendered(const UnitColumn& column) const;
  double Number(const UnitColumn& column) const;
  bool Has(const UnitColumn& column) const { return IndexOf(column) >= 0; }
  int RowNumber() const { return rows_->position() + 1; }
  const std::string& table() const { return table_; }
  platform::db::DataSet& rows() const { return *rows_; }
  [[noreturn]] void Fail(std::string_view cause) const;

 private:
  [[noreturn]] void FailMissing(std::string_view column) const;
  platform::db::Field FieldOf(std::string_view column) const;
  platform::db::Field FieldOf(const UnitColumn& column) const;
  int IndexOf(const UnitColumn& column) const;
  static std::string RenderedOf(const platform::db::Value& value);
  double NumberOf(const platform::db::Field& field, std::string_view column) const;
  const UnitContext* unit_;
  platform::db::DataSet* rows_;
  std::string table_;
};

// Opens the rows of a query on one of the unit's connections (values bound to its positions). A query
// the database refuses (a column the table lacks) raises ExportDataError naming the table.
void OpenUnitQuery(const UnitContext& unit, platform::db::Connection& connection, platform::db::DataSet& rows,
                   std::string_view table, std::string_view sql, std::vector<platform::db::Value> values = {});

// SQL for a column's text trimmed of blanks and control characters as platform::Trim trims, as the
// writers compare stored names.
std::string SqlTrimmed(std::string_view column);

// The first row, in Sort order, of a table of a unit's database that meets a condition (values bound
// to its positions). False when the table is missing or no row meets it; else `row` reads that row.
struct FirstRow {
  platform::db::DataSet rows;
  std::optional<UnitRows> row;
};
bool FindFirstRow(const UnitContext& unit, platform::db::Connection& connection, const std::string& file,
                  const std::string& table, const std::string& condition, std::vector<platform::db::Value> values,
                  FirstRow& found);

// Evaluates a formula of the unit's data with ExprEvaluate (its check on, nothing shown). A formula
// that does not evaluate raises ExportDataError naming the row and the formula (`as_named` when given:
// the stored text the formula was cut from), with the check's reason when it gave one.
double EvaluateFormula(const UnitRows& where, std::string_view formula, std::string_view as_named = {});

// The base of a host row whose formula 系统计算式 carries a rate: the part before its first "*"
// evaluated and written with 2 decimals. The caller decides when the formula carries one ("%").
std::string SystemFormulaBase(const UnitRows& where, std::string_view formula);

// True when a fee-table name taken from the unit's data (a 段 row's 名称, a tender line's 专业取费)
// names the fee standard: it equals the fee-table key, or the section name the import wrote for that
// fee standard (section 岚拓取费对应岚拓段名 of the unit-price fee table that section
// 取费标准对应岚拓单价取费 gives for its name). Both sides are compared trimmed.
bool NamesFeeStandard(const ExportContext& job, const FeeStandardLine& fee_standard, std::string_view name);

// Under the quota rules 市政2007, 安装2008 and 安装拆除2013 a line or measure whose name contains
// 安全文明施工费 is written with its amount as base and a rate of 100.
bool SafetyFeeAtItsAmount(const UnitContext& unit, std::string_view name);

// TranslateFeeVariable: the trimmed text looked up in section "费用变量表" + TaxMethodSuffix of the
// mapping file; a text that the section does not list gives the empty text.
std::string TranslateFeeVariable(const ExportContext& job, const UnitContext& unit, std::string_view text);

}  // namespace xml_export
