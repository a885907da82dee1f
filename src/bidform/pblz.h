// The electronic-bid window: a small borderless pop-up of commands that the host opens at a point of its
// choice. Its visible commands import a tender or control-price file, browse an exchange file, pre-check
// a bid and close; a panel that the layout keeps hidden carries the export, filing, conversion and
// pricing-import commands. Every command closes the window when it is done, and so does any loss of
// activation.
//
// The window object is also the working context of every long operation: the import of an exchange file
// into a host project and the export of a bid file are operations of this class and keep their shared
// state in its fields, its connections, its document and its hidden sheet. The headless import creates
// the window without showing it.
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
#include "platform/cell.h"
#include "platform/db/connection.h"
#include "platform/db/data_set.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/ui.h"
#include "platform/xml.h"

namespace bidform {
class BillRowPlaces;
class QuotaImportLookups;
}  // namespace bidform

// A list of "name=value" lines, in order.
using NameValueList = std::vector<std::string>;

class TFormPbLz : public platform::forms::Form {
 public:
  // Builds the window with its components; texts empty, numbers and flags 0, no document.
  TFormPbLz();
  ~TFormPbLz() override;

  // Where the free place before each section start of a bill table comes from.
  enum class SectionRoom {
    kToMake,           // InsertSectionRows moves the rows down
    kToLeave,          // the bill import is to move them while it writes (asked by the unit import)
    kLeftByTheImport,  // the bill import has moved them (whole-number Sorts)
  };

  // ---- Fields -------------------------------------------------------------------------------------
  NameValueList FeeStandardList;       // bid mode: the current unit's GxZb.Gf [取费标准] lines
  NameValueList SpecialtyFeeTables;    // the current unit's 000.gc [专业工程取费表] lines
  NameValueList FeeStandardQuotaLibs;  // per fee standard of the current unit: 取费标准ID=定额库号
  std::string MappingIniPath;          // RootFolder + "集成工具\GxZb.QnSys"
  std::string UnitQuotaRule;           // the current unit's 000.GC [工程档案] 定额规则
  NameValueList ImportedUnits;         // per unit imported: full UnitDir path=工程名称
  std::string ArchiveToolDir;          // folder of the external archiver (= RootFolder)
  std::string ExtractedFolder;         // project folder name found in the archiver's output
  std::uint8_t NewStandard = 0;        // 1 = the new regional standard
  // Import: the exchange file being read; export: the document being built. Empty when none.
  platform::xml::Document XmlDoc;
  ::BidFormMode BidFormMode = ::BidFormMode::Tender;
  std::int32_t ImportedFileType = 0;    // root attribute "文件类型" of the imported file
  std::int32_t CurrentItemKey = 0;      // KEY of the 单项工程 row just added to "工程项目"
  std::int32_t RootItemKey = 0;         // KEY of the root row of "工程项目"
  std::uint8_t SkipAnalysisTables = 0;  // 1 = control-price export without the analysis tables
  std::uint8_t SkipZeroMeasures = 0;    // 1 = bid export without measure items of amount 0
  std::string UserFilesDir;             // the host's projects: RootFolder + "用户文件"
  std::string ProjectNo;                // the project to work on (folder name)
  std::int32_t FilingMode = 0;          // 1 = write a filing file (造价成果备案)
  std::uint8_t UnitHasGf = 0;           // the current unit has a GxZb.Gf and the mode is bid
  std::string IndicatorIniPath;         // RootFolder + "标准经济指标分析.ini"
  std::string CurrentItemSeq;           // 序号 of the current unit row: "1.n.m"
  std::int32_t AbortImport = 0;         // 1 = the import stopped on a tax-method mismatch
  std::uint8_t HostIsV17 = 0;           // the host is version V17
  std::uint8_t IniSaysV16 = 0;          // the host's settings file names version V16
  std::string RootFolder;               // the program folder, ending with a separator
  std::uint8_t HeadlessImport = 0;      // 1 = the import runs with no window
  // What the running import met in the file that it could not take as it stands (missing attributes,
  // texts that are no numbers, names it had to change); shown once when the import ends.
  ImportIssues ImportReport;
  // What the quota rows and item analyses of the unit being imported look up (its 工料机, fee
  // standards, quota libraries), read by the first of them and replaced when the unit changes.
  std::shared_ptr<bidform::QuotaImportLookups> QuotaLookups;
  // The unit import asks the bill import to leave room in 清单表 for the section rows it adds last.
  SectionRoom BillSectionRoom = SectionRoom::kToMake;
  // While the bill import hands 清单表 to the quota-row import: the final Sort and KEY of each row it
  // appends, when the rows are placed as they are written; null otherwise.
  bidform::BillRowPlaces* BillPlaces = nullptr;

  // ---- Components ---------------------------------------------------------------------------------
  int Left = 0;  // screen position of the window's edges, set by the creator before the show
  int Top = 0;
  platform::forms::Panel& Panel4;  // the visible commands
  platform::forms::Button& BitBtn4;
  platform::forms::Button& BitBtn9;
  platform::forms::Button& SpeedButton5;
  platform::forms::Button& SpeedButton3;
  platform::forms::Button& SpeedButton4;
  platform::forms::Button& BitBtn15;  // hidden
  platform::forms::Panel& Panel3;     // hidden, and never shown
  platform::forms::Panel& Panel1;     // 广西商务标(新标准)
  platform::forms::Label& Label1;
  platform::forms::Button& BitBtn1;
  platform::forms::Button& BitBtn2;
  platform::forms::Button& BitBtn3;
  platform::forms::Button& SpeedButton1;
  platform::forms::Button& SpeedButton2;
  platform::forms::Panel& Panel5;  // 广西商务标(旧标准)
  platform::forms::Label& Label2;
  platform::forms::Button& BitBtn10;
  platform::forms::Button& BitBtn11;
  platform::forms::Button& BitBtn12;
  platform::forms::Button& BitBtn13;
  platform::forms::Button& BitBtn14;
  platform::forms::Panel& Panel2;  // 造价成果备案
  platform::forms::Label& Label3;
  platform::forms::Button& BitBtn5;
  platform::forms::Button& BitBtn6;
  platform::forms::Button& BitBtn7;
  platform::forms::Button& BitBtn8;

  // The hidden sheet control that opens, edits and saves the sheet files of "编制表" (notes import and
  // export). Closed until an operation opens a file in it.
  platform::cell::SheetDocument Cell1;
  // The export's save dialog: default extension XML; filter entries 1 bid, 2 tender, 3 control price,
  // 4 filing.
  platform::ui::FileDialog SaveDialog1;
  // SqConXm: the project's ProjectWorkDb during the import, its ProjectSummaryDb during the export.
  // SqConDw: the current unit's UnitWorkDb. SqConDwHz: the current unit's UnitSummaryDb (export).
  // SqConTmp1: scratch (summary, template and library files; the unpacked project of a pricing import).
  platform::db::Connection SqConXm;
  platform::db::Connection SqConDw;
  platform::db::Connection SqConDwHz;
  platform::db::Connection SqConTmp1;

  // ---- Handlers -----------------------------------------------------------------------------------
  // Each show: ProjectNo from the host's current project, the four lists emptied, UserFilesDir from
  // RootFolder, SpeedButton2 disabled, FilingMode and NewStandard 0, IniSaysV16 from the 工程版本 of
  // RootFolder + "Init.ini" (1 when it contains "V16"; a missing file gives 0).
  void FormShow();
  // Empties the lists, closes SqConDw and SqConTmp1, and gives the application handle back (0).
  void FormClose();
  // Any other window taking the activation closes this one (after the running command).
  void FormDeactivate();
  // The import and export buttons: set HeadlessImport 0, NewStandard and BidFormMode by the sender,
  // run the import (modes -1, -3) or the export, release the document and close the window.
  void BitBtn1Click(const platform::forms::Component& sender);
  // The filing buttons: FilingMode 1, NewStandard 0, BidFormMode by the sender, then the export.
  void BitBtn5Click(const platform::forms::Component& sender);
  void SpeedButton1Click();  // project version conversion
  void SpeedButton2Click();  // pricing import
  void SpeedButton3Click();  // pre-check
  void SpeedButton4Click();  // close
  void SpeedButton5Click();  // browse

  // ---- Import driver ------------------------------------------------------------------------------
  // The window road: asks for the file and the project number, imports into a new project folder in
  // UserFilesDir and reports.
  void ImportTenderToProject();
  // The headless import of Zj_XmlTb: a control-price file into the given project folder.
  void ImportControlPriceHeadless(const std::string& exchange_file, const std::string& project_folder);
  // Imports the loaded XmlDoc into the project folder (exchange_file is not read again).
  void OpenTargetFolder(const std::string& project_folder, const std::string& exchange_file,
                        const std::string& project_no);

  // ---- Project level ------------------------------------------------------------------------------
  // project_folder has no trailing separator; root is the 建设项目 element.
  void ImportConstructionProject(const std::string& project_folder, platform::xml::Node root,
                                 const std::string& project_no);
  void ImportProjectParties(const std::string& project_folder, platform::xml::Node parties);
  void ImportCompileNotes(const std::string& project_folder, platform::xml::Node other_info);

  // ---- Unit level ---------------------------------------------------------------------------------
  void ImportUnitProject(const std::string& project_dir, platform::xml::Node unit,
                         const std::string& unit_folder_name);
  // Makes the unit's work database afresh and connects SqConDw to it.
  void EnsureWorkTables(const std::string& unit_work_db);
  // Appends the rows of source_table (清单表 or 措施表) of source_file to target; row_counter is the
  // Sort of the last row written, changed in place; pre_tax picks the pre-tax or the other rows.
  void CopyRowsToSummary(platform::db::DataSet& target, const std::string& source_file,
                         const std::string& source_table, int& row_counter, std::uint8_t pre_tax);
  // A summary table being filled and the Sort of its last row; no rows: the part is not copied.
  struct SummaryTarget {
    platform::db::DataSet* rows = nullptr;
    int* row_counter = nullptr;
  };
  // As CopyRowsToSummary for both parts at once, reading the table once: the rows before the first
  // pre-tax row go to before_pre_tax, that row and every row after it to from_pre_tax.
  void CopyRowsToSummaries(const std::string& source_file, const std::string& source_table,
                           SummaryTarget before_pre_tax, SummaryTarget from_pre_tax);
  // The same, read through a connection open on the source file (the unit import's, whose page cache
  // still holds the table it has just written).
  void CopyRowsToSummaries(platform::db::Connection& source, const std::string& source_table,
                           SummaryTarget before_pre_tax, SummaryTarget from_pre_tax);
  // Moves every row down by the number of section starts at or before its Sort, leaving one free Sort
  // before each start. Runs on the caller's connection, inside its transaction: the bill import calls
  // it while the table's rows are new to the file, so that moving them writes no page twice.
  void LeaveRoomForSectionRows(platform::db::Connection& connection, const std::string& table);
  // Replaces the table's section rows (段, all but the pre-tax ones) by one before each run of rows of
  // one fee standard, named from the mapping file; the rows are moved to make room for them unless
  // the bill import has left it.
  void InsertSectionRows(const std::string& unit_work_db, const std::string& table,
                         SectionRoom room = SectionRoom::kToMake);
  // The same on a connection open on the unit's work database, outside any transaction.
  void InsertSectionRows(platform::db::Connection& unit_work_db, const std::string& table, SectionRoom room);
  void CreateTableBySpec(const std::string& file, const std::string& table, const std::string& kind);

  // ---- Sections of a unit -------------------------------------------------------------------------
  // Each takes the UnitDir path (no trailing separator) and its section element; an empty element
  // imports nothing.
  void ImportFeeStandards(const std::string& unit_dir, platform::xml::Node fee_standards);
  void ImportTenderFeeSummary(const std::string& unit_dir, platform::xml::Node fee_summary);
  void ImportFeeSummaryLevel(const std::string& fee_table, platform::xml::Node level);
  void ImportResourceSummary(const std::string& unit_dir, platform::xml::Node resources);
  void ImportBoqSection(const std::string& unit_dir, platform::xml::Node boq);
  void ImportMeasureSection(const std::string& unit_dir, platform::xml::Node measures);
  void ImportOtherSection(const std::string& unit_dir, platform::xml::Node other_items);
  void ImportDayWorkSection(const std::string& unit_dir, platform::xml::Node day_work);
  void ImportEvaluationMaterials(const std::string& unit_dir, platform::xml::Node list);
  void ImportEmployerMaterials(const std::string& unit_dir, platform::xml::Node list);
  void ImportProvisionalMaterials(const std::string& unit_dir, platform::xml::Node list);
  void ImportContractorMaterials(const std::string& unit_dir, platform::xml::Node list);
  // Quota mode (quota_mode 1): the 定额 element's quotas; division mode (0): everything under the
  // 分部 element. item_counter and sort_counter run on across calls. With fee_name_flag 0 the call's
  // first quota or item writes its fee table into the row the caller wrote last before the call
  // (passing over description rows): the division row, or the measure item row.
  void ImportQuotaRows(platform::db::DataSet& target, const std::string& unit_dir, int fee_name_flag,
                       int& item_counter, platform::xml::Node element, const std::string& table_name,
                       int& sort_counter, int quota_mode);
  // The item's 工料机分析表 into the 材料 memo of the target's current row (an item row, posted or
  // still being appended), which is then posted; without an analysis the row is left as it is.
  void ImportItemAnalysis(platform::db::DataSet& target, const std::string& unit_dir,
                          const std::string& table_name, platform::xml::Node analysis);
};

// The window while an export that created it runs; null otherwise.
extern TFormPbLz* FormPbLz;

// The unit project that the import or the export is working on.
extern std::string QuotaLibraryNo;            // 定额库编号
extern std::string QuotaRuleName;             // 定额规则 (消耗量标准名称)
extern std::string DefaultSpecialtyFeeTable;  // 000.gc [默认取费表] 专业工程取费表
extern std::string TaxMethodSuffix;           // "_一般计税法" or "_简易计税法"
extern std::int32_t DefaultFeeStandardId;     // the 取费标准ID whose fee table is the default one
