// The sections of one 单位工程 element of an exported file, written in their fixed order by their
// writers, and a driver that writes one unit into a document of its own (for `kdxml export-unit` and
// the tests).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "unitdata/unit_data.h"
#include "platform/xml.h"

namespace xml_export {

// "_简易计税法" when 费用_专业汇总表 of the unit's summary database has a row whose trimmed 项目输出 is
// "税金", else "_一般计税法". A summary database without that table raises ExportDataError, which ends
// the export.
std::string GetTaxMethodSuffix(UnitContext& unit);

// Opens a prepared unit for its sections: UnitHasGf set, the unit's 工程库.DB and 汇总库.DB opened for
// reading, the tax-method suffix read. A database that is missing or cannot be opened shows
// "单位工程库打开失败，请尝试重新计算！" or "单位工程汇总库打开失败，请尝试重新计算！" and gives false; a
// summary database without 费用_专业汇总表 raises ExportDataError (GetTaxMethodSuffix).
bool OpenExportUnit(const ExportContext& job, UnitContext& unit);

// OpenExportUnit, then the eleven section elements appended to the unit element in their order, each
// filled by its writer. False, with no section written, when the unit could not be opened.
// ExportDataError from a writer reaches the caller (the unit element is then incomplete).
bool WriteUnitSections(const ExportContext& job, UnitContext& unit, platform::xml::Node unit_element);

// The names of the eleven section elements, in file order.
const std::vector<std::string_view>& UnitSectionNames();

// What writing one unit into a document of its own did.
struct UnitExportOutcome {
  bool written = false;   // the document holds the unit's sections
  std::string error;      // the data fault (ExportDataError) that ended it, as it was shown
  // The databases or tables that could not be opened, as each was shown (naming the unit, the file and
  // the table); the writing went on without them.
  std::vector<std::string> open_failures;
  std::vector<std::string> items_left_out;  // UnitContext::items_left_out, shown by ShowItemsLeftOut

  bool Succeeded() const { return written && error.empty() && open_failures.empty(); }
};

// Shows the notice of the bill items and quotas an export left out because their quantity is no number,
// one line each; nothing when there are none.
void ShowItemsLeftOut(const std::vector<std::string>& items);

// A new document whose element 单位工程 holds the sections of the unit folder (PrepareExportUnit, then
// WriteUnitSections). Not written, the document empty, when the unit's databases cannot be opened or a
// writer raises ExportDataError (shown here). A database or table that cannot be opened is shown naming
// the unit, the file and the table, and kept in `open_failures`. The items left out are shown
// (ShowItemsLeftOut) once the unit is written.
UnitExportOutcome ExportUnitDocument(const ExportContext& job, std::string_view unit_dir,
                                     platform::xml::Document& document);

}  // namespace xml_export
