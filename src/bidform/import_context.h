// The working state of one import of an exchange file into a host project, and the operations that
// build the project from it. The import job (import_job.h) makes one context per run from its
// request; the project level fills the tree and hands every unit project to the unit import, which
// hands each section of the unit to its section import. Every operation takes the context: its
// settings, its connections, its document and hidden sheet, and what one unit leaves for the next
// section (the unit's quota rule and library, its default fee table, its tax method).
//
// Texts are UTF-8. Folder texts are Windows or Linux path texts as the system builds them (resolved by
// platform::ResolvePath); `RootFolder` ends with a separator.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bidform/import_support.h"
#include "common/bid_form_mode.h"
#include "common/import_issues.h"
#include "platform/cell.h"
#include "platform/db/connection.h"
#include "platform/db/data_set.h"
#include "platform/xml.h"

// A list of "name=value" lines, in order.
using NameValueList = std::vector<std::string>;

namespace bidform {

class BillRowPlaces;
class QuotaImportLookups;

// Where the free place before each section start of a bill table comes from.
enum class SectionRoom {
  kToMake,           // InsertSectionRows moves the rows down
  kToLeave,          // the bill import is to move them while it writes (asked by the unit import)
  kLeftByTheImport,  // the bill import has moved them (whole-number Sorts)
};

// A summary table being filled and the Sort of its last row; no rows: the part is not copied.
struct SummaryTarget {
  platform::db::DataSet* rows = nullptr;
  int* row_counter = nullptr;
};

struct ImportContext {
  // ---- The run's settings --------------------------------------------------------------------------
  ::BidFormMode BidFormMode = ::BidFormMode::ImportTender;  // ImportTender or ImportControlPrice
  std::string RootFolder;                                   // the program folder, ending with a separator
  std::string MappingIniPath;                               // RootFolder + "集成工具\GxZb.QnSys"
  bool host_is_v17 = false;                                 // the host is version V17
  bool ini_says_v16 = false;                                // the host's settings file names version V16
  bool headless = false;                                    // the import runs with no window

  // ---- What the import has read and made so far ----------------------------------------------------
  platform::xml::Document XmlDoc;     // the exchange file being read
  NameValueList ImportedUnits;        // per unit imported: full UnitDir path=工程名称
  std::int32_t ImportedFileType = 0;  // root attribute "文件类型" of the imported file
  std::int32_t CurrentItemKey = 0;    // KEY of the 单项工程 row just added to "工程项目"
  std::int32_t RootItemKey = 0;       // KEY of the root row of "工程项目"
  std::string CurrentItemSeq;         // 序号 of the current unit row: "1.n.m"
  bool aborted = false;               // the import stopped on a tax-method mismatch (already shown)
  // What the import met in the file that it could not take as it stands (missing attributes, texts
  // that are no numbers, names it had to change); shown once when the import ends.
  ImportIssues ImportReport;

  // ---- The unit project being imported ------------------------------------------------------------
  std::string QuotaRuleName;              // 定额规则 (消耗量标准名称)
  std::string DefaultSpecialtyFeeTable;   // 000.gc [默认取费表] 专业工程取费表
  std::int32_t DefaultFeeStandardId = 0;  // the 取费标准ID whose fee table is the default one
  // What the quota rows and item analyses of the unit look up (its 工料机, fee standards, quota
  // libraries), read by the first of them and replaced when the unit changes.
  std::shared_ptr<QuotaImportLookups> QuotaLookups;
  // The unit import asks the bill import to leave room in 清单表 for the section rows it adds last.
  SectionRoom BillSectionRoom = SectionRoom::kToMake;
  // While the bill import hands 清单表 to the quota-row import: the final Sort and KEY of each row it
  // appends, when the rows are placed as they are written; null otherwise.
  BillRowPlaces* BillPlaces = nullptr;

  // The hidden sheet control that opens, edits and saves the sheet files of "编制表" (notes import).
  platform::cell::SheetDocument Cell1;
  // SqConXm: the project's work database. SqConDw: the current unit's work database. SqConTmp1:
  // scratch (summary, template and library files).
  platform::db::Connection SqConXm;
  platform::db::Connection SqConDw;
  platform::db::Connection SqConTmp1;

  ImportContext();
  ~ImportContext();
  ImportContext(const ImportContext&) = delete;
  ImportContext& operator=(const ImportContext&) = delete;
};

// ---- Project level ---------------------------------------------------------------------------------
// Imports the loaded XmlDoc into the project folder (made when missing; `aborted` after a message when
// it cannot be).
void OpenTargetFolder(ImportContext& import, const std::string& project_folder,
                      const std::string& project_no);
// project_folder has no trailing separator; root is the 建设项目 element.
void ImportConstructionProject(ImportContext& import, const std::string& project_folder,
                               platform::xml::Node root, const std::string& project_no);
void ImportProjectParties(const std::string& project_folder, platform::xml::Node parties);
void ImportCompileNotes(ImportContext& import, const std::string& project_folder,
                        platform::xml::Node other_info);

// ---- Unit level ------------------------------------------------------------------------------------
void ImportUnitProject(ImportContext& import, const std::string& project_dir, platform::xml::Node unit,
                       const std::string& unit_folder_name);
// Makes the unit's work database afresh and connects SqConDw to it.
void EnsureWorkTables(ImportContext& import, const std::string& unit_work_db);
// Appends the rows of source_table (清单表 or 措施表) of source_file to target; row_counter is the
// Sort of the last row written, changed in place; pre_tax picks the pre-tax or the other rows.
void CopyRowsToSummary(platform::db::DataSet& target, const std::string& source_file,
                       const std::string& source_table, int& row_counter, std::uint8_t pre_tax);
// As CopyRowsToSummary for both parts at once, reading the table once: the rows before the first
// pre-tax row go to before_pre_tax, that row and every row after it to from_pre_tax.
void CopyRowsToSummaries(const std::string& source_file, const std::string& source_table,
                         SummaryTarget before_pre_tax, SummaryTarget from_pre_tax);
// The same, read through a connection open on the source file (the unit import's, whose page cache
// still holds the table it has just written).
void CopyRowsToSummaries(platform::db::Connection& source, const std::string& source_table,
                         SummaryTarget before_pre_tax, SummaryTarget from_pre_tax);
// The same for summary tables on `connection`, to which the source database is attached as
// `source_schema`: each part is copied by one INSERT ... SELECT, with the same rows, values and
// conversion issues as the copy row by row. False, having copied nothing, when the table's rows in Sort
// order do not run in rowid order (the caller then copies them row by row).
bool CopyRowsToSummariesIn(platform::db::Connection& connection, const std::string& source_schema,
                           const std::string& source_table, SummaryTarget before_pre_tax, SummaryTarget from_pre_tax);
// Moves every row down by the number of section starts at or before its Sort, leaving one free Sort
// before each start. Runs on the caller's connection, inside its transaction: the bill import calls
// it while the table's rows are new to the file, so that moving them writes no page twice.
void LeaveRoomForSectionRows(platform::db::Connection& connection, const std::string& table);
// Replaces the table's section rows (段, all but the pre-tax ones) by one before each run of rows of
// one fee standard, named from the mapping file; the rows are moved to make room for them unless
// the bill import has left it.
void InsertSectionRows(ImportContext& import, const std::string& unit_work_db, const std::string& table,
                       SectionRoom room = SectionRoom::kToMake);
// The same on a connection open on the unit's work database, outside any transaction.
void InsertSectionRows(ImportContext& import, platform::db::Connection& unit_work_db,
                       const std::string& table, SectionRoom room);

// ---- Sections of a unit ----------------------------------------------------------------------------
// Each takes the UnitDir path (no trailing separator) and its section element; an empty element
// imports nothing.
void ImportFeeStandards(ImportContext& import, const std::string& unit_dir,
                        platform::xml::Node fee_standards);
void ImportTenderFeeSummary(ImportContext& import, const std::string& unit_dir,
                            platform::xml::Node fee_summary);
void ImportFeeSummaryLevel(ImportContext& import, const std::string& fee_table, platform::xml::Node level);
void ImportResourceSummary(ImportContext& import, const std::string& unit_dir, platform::xml::Node resources);
void ImportBoqSection(ImportContext& import, const std::string& unit_dir, platform::xml::Node boq);
void ImportMeasureSection(ImportContext& import, const std::string& unit_dir, platform::xml::Node measures);
void ImportOtherSection(ImportContext& import, const std::string& unit_dir, platform::xml::Node other_items);
void ImportDayWorkSection(ImportContext& import, const std::string& unit_dir, platform::xml::Node day_work);
void ImportEvaluationMaterials(ImportContext& import, const std::string& unit_dir, platform::xml::Node list);
void ImportEmployerMaterials(ImportContext& import, const std::string& unit_dir, platform::xml::Node list);
void ImportProvisionalMaterials(ImportContext& import, const std::string& unit_dir, platform::xml::Node list);
void ImportContractorMaterials(ImportContext& import, const std::string& unit_dir, platform::xml::Node list);
// Quota mode (quota_mode 1): the 定额 element's quotas; division mode (0): everything under the
// 分部 element. item_counter and sort_counter run on across calls. With fee_name_flag 0 the call's
// first quota or item writes its fee table into the row the caller wrote last before the call
// (passing over description rows): the division row, or the measure item row.
void ImportQuotaRows(ImportContext& import, platform::db::DataSet& target, const std::string& unit_dir,
                     int fee_name_flag, int& item_counter, platform::xml::Node element,
                     const std::string& table_name, int& sort_counter, int quota_mode);
// The item's 工料机分析表 into the 材料 memo of the target's current row (an item row, posted or
// still being appended), which is then posted; without an analysis the row is left as it is.
void ImportItemAnalysis(ImportContext& import, platform::db::DataSet& target, const std::string& unit_dir,
                        const std::string& table_name, platform::xml::Node analysis);

}  // namespace bidform
