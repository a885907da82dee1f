#include "precheck/precheck_job.h"

#include <exception>

#include "checks/bidfile/single_file_checks.h"
#include "checks/compare/five_unified.h"
#include "common/running_scope.h"
#include "platform/db/value.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/ui.h"
#include "precheck/precheck_window.h"
#include "precheck/result_grids.h"

namespace precheck {

namespace {

constexpr std::string_view kCountCaption = "检查错误汇总：";

bool IsNumeric(platform::forms::FieldType type) {
  return type == platform::forms::FieldType::kFloat || type == platform::forms::FieldType::kInteger;
}

const platform::forms::FieldDef* FieldOf(const platform::forms::MemTable& table, std::string_view name) {
  for (const platform::forms::FieldDef& field : table.fields())
    if (field.name == name) return &field;
  return nullptr;
}

FindingCell CellOf(const platform::forms::MemTable& table, std::string_view name) {
  FindingCell cell;
  const platform::forms::FieldDef* field = FieldOf(table, name);
  if (field == nullptr) return cell;
  cell.present = true;
  cell.type = field->type;
  cell.null = table.IsNull(field->name);
  cell.text = table.FieldText(field->name);
  if (IsNumeric(field->type)) cell.number = table.Number(field->name);
  return cell;
}

// Loads the files the request names that the window does not show yet. A staging folder that could
// not be had (another window holds it, or it cannot be written) ends the loading there and its message
// is given back: nothing is at fault with the files, and nothing more is loaded or run.
std::optional<std::string> LoadRequestedFiles(TFormZtbWty& window, const PrecheckRequest& request) {
  if (request.bid_file != window.RzEdit1.text) {
    if (const browse::BrowseLoad load = window.LoadBidFile(request.bid_file); load.staging_unavailable)
      return load.error;
  }
  if (!request.tender_file.empty() && request.tender_file != window.RzEdit2.text) {
    if (const browse::BrowseLoad load = window.LoadTenderFile(request.tender_file); load.staging_unavailable)
      return load.error;
  }
  return std::nullopt;
}

// The checks on the bid file alone, then (for a bid file) its comparison with the tender; the text
// shown of what stopped them, nullopt when they ran to their end.
std::optional<std::string> RunChecks(TFormZtbWty& window) {
  if (!window.SqConXmtb.is_open()) {
    const std::string error = "请导入投标文件或控制价文件！";
    platform::ui::ShowMessage(error);
    return error;
  }
  try {
    window.DefineResultTables();
    checks::bidfile::CheckZeroUnitPrices(window.SqConXmtb, window.Tables.Dj);
    checks::bidfile::RunCalculationChecks(window.SqConXmtb, window.Tables.Js);
    checks::bidfile::CheckGeneralInfo(window.SqConXmtb, window.Tables.Zh);
    if (checks::compare::ComparesWithTender(window.RzEdit1.text))
      checks::compare::RunFiveUnifiedChecks(window.RzEdit1.text, window.SqConXmtb, window.SqConXmzb, window.Tables);
  } catch (const std::exception& e) {
    // The run stops here; the findings so far stay in their tables.
    const std::string failure = platform::FailureText(e);
    platform::ui::ShowMessage(failure);
    return failure;
  }
  return std::nullopt;
}

ResultTab ResultTabOf(const TFormZtbWty::SummaryEntry& entry, bool ran) {
  ResultTab tab;
  tab.heading = entry.button.caption;
  tab.count = entry.table.RecordCount();
  if (ran) tab.count_caption = std::string(kCountCaption) + std::to_string(tab.count);
  tab.findings = FindingTableOf(entry.table);
  return tab;
}

}  // namespace

std::string FindingCell::Shown() const {
  if (!present || null) return {};
  if (IsNumeric(type)) return platform::db::FormatNumber(number.value_or(0));
  return text;
}

bool PrecheckOutcome::HasFindings() const {
  for (const ResultTab& tab : tabs)
    if (tab.findings.open && tab.count > 0) return true;
  return false;
}

FindingTable FindingTableOf(platform::forms::MemTable& table) {
  FindingTable data;
  data.name = table.name();
  data.open = table.Active();
  data.columns = ResultGridColumns(table.name());
  // The grid's selected row is the table's current row: it is where the reading started.
  const std::size_t current = table.CurrentRow();
  for (table.First(); table.Active() && !table.Eof(); table.Next()) {
    std::vector<FindingCell>& row = data.rows.emplace_back();
    for (const platform::forms::GridColumn& column : data.columns) row.push_back(CellOf(table, column.field));
  }
  table.MoveTo(current);
  return data;
}

PrecheckOutcome RunPrecheck(TFormZtbWty& window, const PrecheckRequest& request) {
  PrecheckOutcome outcome;
  if (window.Running()) return outcome;
  const std::optional<std::string> unavailable = LoadRequestedFiles(window, request);
  outcome.bid_loaded = window.SqConXmtb.is_open();
  outcome.tender_loaded = request.tender_file.empty() || window.SqConXmzb.is_open();
  if (unavailable) {
    outcome.staging_unavailable = true;
    outcome.error = *unavailable;
  } else {
    RunningScope running(window.running_);
    const std::optional<std::string> error = RunChecks(window);
    outcome.ran = !error;
    outcome.error = error.value_or(std::string());
  }
  for (const TFormZtbWty::SummaryEntry& entry : window.Summary()) outcome.tabs.push_back(ResultTabOf(entry, outcome.ran));
  return outcome;
}

}  // namespace precheck
