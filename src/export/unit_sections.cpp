/*
 * Opens one unit's two databases and writes its sections in a fixed order. A single table pairs
 * element names with writer functions; WriteUnitSections runs through it, passing the same
 * UnitContext to each writer, and UnitSectionNames derives its list from it. OpenExportUnit must
 * come first, because it fills the connections and the tax-method suffix the writers work from.
 * ExportUnitDocument wraps the same path for a single unit and turns data faults into an outcome.
 */
#include "export/unit_sections.h"

#include <vector>

#include "common/db_helpers.h"
#include "common/exchange_format.h"
#include "export/boq.h"
#include "export/day_work.h"
#include "export/fee_standards.h"
#include "export/fee_summary.h"
#include "export/material_lists.h"
#include "export/measures.h"
#include "export/other_items.h"
#include "export/resource_summary.h"
#include "platform/db/error.h"
#include "platform/shared_folders/paths.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace xml_export {

namespace {

namespace section = exchange_format::section;

using SectionWriter = void (*)(const ExportContext&, UnitContext&, platform::xml::Node);

struct UnitSection {
  std::string_view element;
  SectionWriter writer;  // null: the element is written empty
};

// The sections of a unit in file order with their writers.
const std::vector<UnitSection>& UnitSections() {
  // Entry order is element order in the file. Both the writing and the list of names read this
  // table, so a section added here shows up in both.
  static const std::vector<UnitSection> sections = {
      {section::kFeeStandards, WriteFeeStandards},
      {section::kFeeSummary, WriteFeeSummary},
      {section::kBoq, WriteBoqSection},
      {section::kMeasures, WriteMeasureSection},
      {section::kOtherItems, WriteOtherSection},
      {section::kDayWork, WriteDayWorkSection},
      {section::kResourceSummary, WriteResourceSummary},
      {section::kEvaluationMaterials, WriteEvaluationMaterials},
      {section::kProvisionalMaterials, WriteProvisionalMaterials},
      {section::kEmployerMaterials, WriteEmployerMaterials},
      {section::kContractorMaterials, WriteContractorMaterials},
  };
  return sections;
}

// Opens a unit database for reading; a missing file or one that cannot be opened shows the message.
bool OpenUnitDatabase(platform::db::Connection& connection, const std::string& file, std::string_view message) {
  try {
    // A missing file is raised as a DbError too, so it ends in the same handler and message as a
    // file that fails to open.
    if (!platform::FileExists(file)) throw platform::db::DbError::OfFile(file, "文件不存在");
    connection.open(file, platform::db::OpenMode::kReadOnly);
    return true;
  } catch (const platform::db::DbError& error) {
    DbOpenFailed(message, file, {}, error.reason());
    return false;
  }
}

}  // namespace

const std::vector<std::string_view>& UnitSectionNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> list;
    for (const UnitSection& section : UnitSections()) list.push_back(section.element);
    return list;
  }();
  return names;
}

std::string GetTaxMethodSuffix(UnitContext& unit) {
  constexpr std::string_view kTable = "费用_专业汇总表";
  // Without its fee summary the unit's tax method is unknown, and every fee the writers translate
  // depends on it: the export ends rather than guess.
  if (!DbTableExists(unit.SummaryDbFile(), kTable))
    throw ExportDataError(unit, "汇总库.DB 缺少表“" + std::string(kTable) + "”，请尝试重新计算！");
  platform::db::DataSet rows;
  rows.open(unit.summary_db, "SELECT * FROM " + platform::db::QuoteIdentifier(kTable));
  const UnitRows summary(unit, rows, std::string(kTable));
  for (rows.first(); !rows.eof(); rows.next()) {
    if (platform::Trim(summary.Text("项目输出")) == "税金") return "_简易计税法";
  }
  return "_一般计税法";
}

bool OpenExportUnit(const ExportContext& job, UnitContext& unit) {
  // The flag needs both the file and a bid job; in any other job it stays false even if the file
  // is there.
  unit.unit_has_gf = platform::FileExists(unit.unit_dir + "\\GxZb.Gf") && job.IsBid();
  if (!OpenUnitDatabase(unit.work_db, unit.WorkDbFile(), "单位工程库打开失败，请尝试重新计算！")) return false;
  if (!OpenUnitDatabase(unit.summary_db, unit.SummaryDbFile(), "单位工程汇总库打开失败，请尝试重新计算！"))
    return false;
  // Cleared first because GetTaxMethodSuffix can throw: the context is then left without a suffix
  // instead of with one from an earlier opening.
  unit.tax_method_suffix.clear();
  unit.tax_method_suffix = GetTaxMethodSuffix(unit);
  return true;
}

bool WriteUnitSections(const ExportContext& job, UnitContext& unit, platform::xml::Node unit_element) {
  // Opening precedes the first AddChild, so a failure leaves the unit element without section
  // children.
  if (!OpenExportUnit(job, unit)) return false;
  for (const UnitSection& section : UnitSections()) {
    // The element is added before its writer is looked at, so a section without content still
    // appears in the file.
    platform::xml::Node element = unit_element.AddChild(section.element);
    if (section.writer) section.writer(job, unit, element);
  }
  return true;
}

void ShowItemsLeftOut(const std::vector<std::string>& items) {
  if (items.empty()) return;
  std::string notice = "以下清单项目或定额项目的工程量不是数值，未导出：";
  for (const std::string& item : items) notice += "\r\n" + item;
  platform::ui::MessageBox(notice, "提示", platform::ui::Icon::kInformation, platform::ui::Buttons::kOk);
}

UnitExportOutcome ExportUnitDocument(const ExportContext& job, std::string_view unit_dir,
                                     platform::xml::Document& document) {
  UnitExportOutcome outcome;
  // Declared ahead of PrepareExportUnit so that failures from the whole run are gathered; the
  // messages are read at the end, after the unit context is gone.
  const DbOpenFailuresKept failures;
  document = platform::xml::Document::New();
  try {
    const std::unique_ptr<UnitContext> unit = PrepareExportUnit(job, unit_dir);
    const DbOpenOwner owner("单位工程 " + unit->unit_no);
    platform::xml::Node unit_element = document.SetRoot(exchange_format::kUnitElement);
    // Set only when WriteUnitSections returns: if a writer throws, written keeps its false and the
    // half-filled document is cleared below.
    outcome.written = WriteUnitSections(job, *unit, unit_element);
    if (outcome.written) {
      outcome.items_left_out = unit->items_left_out;
      ShowItemsLeftOut(outcome.items_left_out);
    }
  } catch (const ExportDataError& error) {
    // Other exception types are not caught here and pass to the caller.
    outcome.error = error.what();
    platform::ui::ShowMessage(outcome.error);
  }
  if (!outcome.written) document.Clear();
  outcome.open_failures = failures.messages();
  return outcome;
}

}  // namespace xml_export
