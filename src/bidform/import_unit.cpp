// The import of one unit project (单位工程): its folder and descriptor, the tax-method guard, its rows in
// the project tree and the project summary, a fresh work database, its sections in a fixed order, and
// the finishing of its bill tables.
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bidform/import_context.h"
#include "bidform/import_error.h"
#include "bidform/import_support.h"
#include "common/db_helpers.h"
#include "common/exchange_format.h"
#include "common/files.h"
#include "common/ini.h"
#include "common/table_defs.h"
#include "common/text_helpers.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "platform/shared_folders/entry_group.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/xml.h"

namespace {

constexpr std::string_view kGeneralTaxMethod = "一般计税法";
constexpr std::string_view kSimplifiedTaxMethod = "简易计税法";

// The attributes of a 单位工程 that the import reads; the cost attributes on a control-price import only.
struct UnitAttributes {
  std::string name;           // 工程名称
  std::string quota_library;  // 定额库编号
  std::string bill_standard;  // 清单规范
  std::string floor_area;     // 建筑面积
  std::string total_cost;     // 总造价
  std::string provisional;    // 暂估合价
  std::string safety_fee;     // 安全文明施工费
  std::string labour_fee;     // 建安劳保费
};

UnitAttributes ReadUnitAttributes(platform::xml::Node unit, bool control_price, ImportIssues& issues) {
  const AttributeReader attributes(unit, issues);
  UnitAttributes read;
  namespace unit_names = exchange_format::unit;
  read.name = attributes.Required(unit_names::kName);
  read.quota_library = attributes.Required(unit_names::kQuotaLibraryNo);
  read.bill_standard = attributes.Required(unit_names::kBillStandard);
  read.floor_area = attributes.Required(unit_names::kFloorArea);
  if (control_price) {
    read.total_cost = attributes.Required(unit_names::kTotalCost);
    read.provisional = attributes.Required(unit_names::kProvisionalTotal);
    read.safety_fee = attributes.Required(unit_names::kSafetyFee);
    read.labour_fee = attributes.Required(unit_names::kLabourInsurance);
  }
  return read;
}

std::string_view TaxMethodOf(std::string_view bill_standard) {
  return ContainsText(bill_standard, "2016一般") ? kGeneralTaxMethod : kSimplifiedTaxMethod;
}

// The message that refuses a unit whose tax method the host version cannot price, or the empty text.
// The demolition rules are priced the same way by both versions and pass with either method.
std::string_view TaxMethodMismatch(std::string_view quota_rule, std::string_view tax_method,
                                   bool host_is_v17) {
  if (quota_rule == "拆除2011" || quota_rule == "安装拆除2013") return {};
  if (tax_method == kSimplifiedTaxMethod && host_is_v17)
    return "该招标文件为简易计税法，请使用岚拓清单计价V16来导入！";
  if (tax_method == kGeneralTaxMethod && !host_is_v17)
    return "该招标文件为一般计税法，请选择岚拓清单计价V17来导入！";
  return {};
}

// The Sort of the table's last row as a whole number, plus one (1 in an empty table).
std::string NextSort(platform::db::DataSet& rows) {
  rows.last();
  return std::to_string(rows.field("Sort").as_int64() + 1);
}

void AppendTreeRow(bidform::ImportContext& import, const std::string& project_dir,
                   const std::string& unit_folder_name, const UnitAttributes& unit) {
  const std::string file = project_dir + "\\工程库.DB";
  std::optional<RowWriter> rows;
  if (!OpenProjectTable(import.SqConXm, rows, file, "工程项目", import.ImportReport)) return;
  const std::string sort = NextSort(rows->rows());
  rows->Append();
  rows->Set("Sort", sort);
  rows->Set("工程号", unit_folder_name);
  rows->Set("工程名称", unit.name);
  rows->Set("工程类型", import.QuotaRuleName);
  rows->Set("金额", "");
  rows->SetInteger("LEVEL", 3);
  rows->SetInteger("PARENT", import.CurrentItemKey);
  rows->Set("序号", import.CurrentItemSeq);
  rows->Post();
}

void AppendProjectSummaryRow(bidform::ImportContext& import, const std::string& project_dir,
                             const std::string& unit_folder_name, const UnitAttributes& unit) {
  const std::string file = project_dir + "\\汇总库.DB";
  std::optional<RowWriter> rows;
  if (!OpenProjectTable(import.SqConTmp1, rows, file, "项目_工程汇总", import.ImportReport)) return;
  const std::string sort = NextSort(rows->rows());
  rows->Append();
  rows->Set("Sort", sort);
  rows->Set("序号", import.CurrentItemSeq);
  rows->Set("工程号", unit_folder_name);
  rows->Set("名称", unit.name);
  rows->Set("工程造价", unit.total_cost);
  rows->Set("暂估价", unit.provisional);
  rows->Set("安全文明施工费", unit.safety_fee);
  rows->Set("建安劳保费", unit.labour_fee);
  rows->Set("备注", import.QuotaRuleName);
  rows->Set("Mark", "定额");
  rows->Post();
}

// Removes what an earlier import left in the unit folder: its GxZb.Gf and every database file (names
// that differ only in letter case all go). The folder is opened once, walked by the opener, and emptied
// through what was opened: another user who swaps the folder for a link meanwhile leads nothing
// elsewhere (a link of theirs on the way is refused, ending the import naming it). The files the import
// makes again keep the mode and group of those removed, whatever the umask, once the returned scope ends.
std::unique_ptr<platform::RemovedFilesRights> CleanUnitFolder(const std::string& unit_dir) {
  const platform::Descriptor folder = platform::OpenFolder(platform::ResolvePath(unit_dir));
  if (!folder) return nullptr;
  auto kept = std::make_unique<platform::RemovedFilesRights>(
      folder.get(), std::initializer_list<std::string_view>{"GxZb.Gf", "工程库.DB", "汇总库.DB"});
  DeleteFilesAt(folder.get(), "GxZb.Gf");
  DeleteFilesAt(folder.get(), "*.db", true);
  return kept;
}

void AppendClassRow(RowWriter& rows, int& row_counter, std::string_view name) {
  rows.Append();
  ++row_counter;
  rows.Set("Sort", std::to_string(row_counter));
  rows.Set("名称", name);
  rows.Set("Mark", "类");
  rows.Post();
}

// A control-price unit carries its bill summary before the host computes one: 预算_分部和措施表 (bill
// items, then unit-price measures, each under its class row) and 预算_税前表 (the pre-tax part) in a
// fresh UnitSummaryDb, to which SqConDw moves once the unit is imported. The tables are made and
// filled in one transaction, and 清单表 is read once for both. The unit's work database is attached
// to the summary's connection, so that SQL copies the rows; when it cannot be, or the rows do not run
// in Sort order, they are copied row by row through the unit's own connection (SqConDw). False when
// the summary file cannot be opened.
bool BuildUnitSummary(bidform::ImportContext& import, const std::string& unit_summary_db,
                      const std::string& unit_work_db) {
  platform::db::Connection summary;
  if (!DbOpen(summary, unit_summary_db)) return false;
  const std::string work_schema = "单位工程库";
  bool work_attached = false;
  try {
    summary.attach(unit_work_db, work_schema, platform::db::OpenMode::kReadOnly);
    work_attached = true;
  } catch (const platform::db::DbError&) {
  }
  platform::db::Transaction transaction(summary);
  const std::vector<std::string> specs = TableSpecsForKind("分部汇总");
  const bool has_division_table = DbCreateTableIn(summary, "main", "预算_分部和措施表", specs);
  bidform::RequireTableMade(has_division_table, unit_summary_db, "预算_分部和措施表");
  const bool has_pre_tax_table = DbCreateTableIn(summary, "main", "预算_税前表", specs);
  bidform::RequireTableMade(has_pre_tax_table, unit_summary_db, "预算_税前表");

  std::optional<RowWriter> division_rows, pre_tax_rows;
  if (has_division_table) division_rows.emplace(summary, "预算_分部和措施表", import.ImportReport, "Sort");
  if (has_pre_tax_table) pre_tax_rows.emplace(summary, "预算_税前表", import.ImportReport, "Sort");
  int division_counter = 0;
  int pre_tax_counter = 0;
  bidform::SummaryTarget divisions, pre_tax_part;
  if (division_rows) divisions = {&division_rows->rows(), &division_counter};
  if (pre_tax_rows) pre_tax_part = {&pre_tax_rows->rows(), &pre_tax_counter};

  auto copy_rows = [&](const std::string& table, bidform::SummaryTarget before_pre_tax,
                       bidform::SummaryTarget from_pre_tax) {
    if (work_attached && CopyRowsToSummariesIn(summary, work_schema, table, before_pre_tax, from_pre_tax))
      return;
    if (import.SqConDw.is_open())
      CopyRowsToSummaries(import.SqConDw, table, before_pre_tax, from_pre_tax);
    else
      CopyRowsToSummaries(unit_work_db, table, before_pre_tax, from_pre_tax);
  };
  if (division_rows) AppendClassRow(*division_rows, division_counter, "分部分项工程");
  copy_rows("清单表", divisions, pre_tax_part);
  if (division_rows) {
    AppendClassRow(*division_rows, division_counter, "单价措施项目");
    copy_rows("措施表", divisions, {});
  }
  // Texts a column could not take are reported table by table, the division table's first.
  division_rows.reset();
  pre_tax_rows.reset();
  transaction.commit();
  return true;
}

// The unit's folder in the project folder, made when missing. One that cannot be made ends the import
// as a failure (ImportError): a project without one of its units is no imported project.
void MakeUnitFolder(const std::string& unit_dir) {
  if (platform::DirectoryExists(unit_dir)) return;
  const int error_number = platform::MakeDirectories(unit_dir) ? 0 : errno;
  if (!platform::DirectoryExists(unit_dir))
    throw bidform::ImportError("无法创建单位工程文件夹：" + platform::ShownPath(unit_dir) +
                               (error_number ? "：" + platform::SystemReasonText(error_number) : ""));
}

// The unit's descriptor (000.GC) as far as the unit's identity, its quota rule (kept in the context
// for the sections) and its tax method; gives back the unit's attributes read on the way.
UnitAttributes WriteUnitIdentity(bidform::ImportContext& import, const std::string& unit_ini,
                                 const std::string& unit_dir, const std::string& unit_folder_name,
                                 platform::xml::Node unit, bool control_price) {
  IniWriteString(unit_ini, "工程版本", "工程版本", import.host_is_v17 ? "V17" : "V16");
  IniWriteString(unit_ini, "工程档案", "工程号", unit_folder_name);
  const UnitAttributes attributes = ReadUnitAttributes(unit, control_price, import.ImportReport);
  import.ImportedUnits.push_back(unit_dir + "=" + attributes.name);
  IniWriteString(unit_ini, "工程档案", "工程名称", attributes.name);
  IniWriteString(unit_ini, "工程档案", "工程名称_招标", attributes.name);
  IniWriteString(unit_ini, "工程档案", "清单规范", "广西2013清单计价规范");

  import.QuotaRuleName =
      IniReadString(import.MappingIniPath, "编号与消耗量标准名称对照表", attributes.quota_library, "");
  if (!import.QuotaRuleName.empty()) {
    IniWriteString(unit_ini, "工程档案", "定额规则", import.QuotaRuleName);
    IniWriteString(unit_ini, "工程档案", "定额规则_招标", import.QuotaRuleName);
    IniWriteString(unit_ini, "工程档案", "定额库编号", attributes.quota_library);
  }

  IniWriteString(unit_ini, "工程档案", "资源编码", "2014编码");
  IniWriteString(unit_ini, "工程档案", "计税方式", TaxMethodOf(attributes.bill_standard));
  return attributes;
}

// The windowed import refuses a unit that this host version cannot price: true, after a message,
// with the import marked aborted (the driver then removes the half-built project). The headless
// import takes every unit.
bool RefusesTaxMethod(bidform::ImportContext& import, std::string_view tax_method) {
  if (import.headless) return false;
  const std::string_view mismatch = TaxMethodMismatch(import.QuotaRuleName, tax_method, import.host_is_v17);
  if (mismatch.empty()) return false;
  platform::ui::ShowMessage(mismatch);
  import.aborted = true;
  return true;
}

// The rest of the descriptor: how the unit is priced, its area and cost.
void WriteUnitPricing(const bidform::ImportContext& import, const std::string& unit_ini,
                      const UnitAttributes& attributes) {
  IniWriteString(unit_ini, "工程档案", "计价方式", "清单");
  IniWriteString(unit_ini, "工程档案", "计价类型", "预算");
  IniWriteString(unit_ini, "工程档案", "招投标类型", "投标");
  IniWriteString(unit_ini, "工程档案", "取费表项目", "不含税后项目");
  IniWriteString(unit_ini, "工程档案", "建筑面积", attributes.floor_area + "㎡");
  IniWriteString(unit_ini, "工程造价", "工程造价", attributes.total_cost);
  IniWriteString(unit_ini, "工程档案", "工程造价", attributes.total_cost);
  if (ContainsText(import.QuotaRuleName, "建筑") || ContainsText(import.QuotaRuleName, "市政") ||
      ContainsText(import.QuotaRuleName, "园林"))
    IniWriteString(unit_ini, "工程档案", "砼运输和泵送费", "送定额到单价措施");
}

// The unit's sections into its work database, in a fixed order: fee standards before everything that
// looks them up, and on a control-price import the resources before the bills whose quotas look
// resources up.
void ImportUnitSections(bidform::ImportContext& import, const std::string& unit_dir, platform::xml::Node unit,
                        bool control_price) {
  namespace section = exchange_format::section;
  ImportFeeStandards(import, unit_dir, unit.Child(section::kFeeStandards));
  ImportTenderFeeSummary(import, unit_dir, unit.Child(section::kFeeSummary));
  if (control_price) ImportResourceSummary(import, unit_dir, unit.Child(section::kResourceSummary));
  ImportBoqSection(import, unit_dir, unit.Child(section::kBoq));
  ImportMeasureSection(import, unit_dir, unit.Child(section::kMeasures));
  ImportOtherSection(import, unit_dir, unit.Child(section::kOtherItems));
  ImportDayWorkSection(import, unit_dir, unit.Child(section::kDayWork));
  if (auto list = unit.Child(section::kEvaluationMaterials))
    ImportEvaluationMaterials(import, unit_dir, list);
  if (auto list = unit.Child(section::kEmployerMaterials)) ImportEmployerMaterials(import, unit_dir, list);
  if (auto list = unit.Child(section::kProvisionalMaterials))
    ImportProvisionalMaterials(import, unit_dir, list);
  if (auto list = unit.Child(section::kContractorMaterials))
    ImportContractorMaterials(import, unit_dir, list);
}

// The bill tables once every section is in: rows keyed, the control-price summary built, the section
// rows put in place; SqConDw moves to the summary when one was built.
void FinishBillTables(bidform::ImportContext& import, const std::string& unit_dir,
                      const std::string& unit_work_db, bool control_price) {
  // The bill sections key their own rows (BillRows::KeyRowsByRowid); rows they did not write, as when
  // a section is missing, are keyed here, and keyed rows are not written again.
  if (import.SqConDw.is_open()) {
    import.SqConDw.exec(R"(UPDATE "清单表" SET "KEY"=rowid WHERE "KEY" IS NOT rowid)");
    import.SqConDw.exec(R"(UPDATE "措施表" SET "KEY"=rowid WHERE "KEY" IS NOT rowid)");
  }
  const std::string unit_summary_db = unit_dir + "\\汇总库.DB";
  // Made new, as the work database is: the folder was emptied of its databases.
  if (control_price) MakeNewFileUnlessOwn(unit_summary_db);
  const bool summary_built = control_price && BuildUnitSummary(import, unit_summary_db, unit_work_db);
  if (import.SqConDw.is_open())
    InsertSectionRows(import, import.SqConDw, "清单表", import.BillSectionRoom);
  else
    InsertSectionRows(import, unit_work_db, "清单表", import.BillSectionRoom);
  import.BillSectionRoom = bidform::SectionRoom::kToMake;
  if (summary_built) DbOpen(import.SqConDw, unit_summary_db);
}

}  // namespace

void bidform::ImportUnitProject(bidform::ImportContext& import, const std::string& project_dir,
                                platform::xml::Node unit, const std::string& unit_folder_name) {
  const std::string unit_dir = project_dir + "\\" + unit_folder_name;
  MakeUnitFolder(unit_dir);
  import.MappingIniPath = bidform::MappingFile(import.RootFolder);
  const bool control_price = import.BidFormMode == ::BidFormMode::ImportControlPrice;
  const std::string unit_ini = unit_dir + "\\000.GC";

  const UnitAttributes attributes =
      WriteUnitIdentity(import, unit_ini, unit_dir, unit_folder_name, unit, control_price);
  if (RefusesTaxMethod(import, TaxMethodOf(attributes.bill_standard))) return;
  WriteUnitPricing(import, unit_ini, attributes);

  AppendTreeRow(import, project_dir, unit_folder_name, attributes);
  if (control_price) AppendProjectSummaryRow(import, project_dir, unit_folder_name, attributes);

  const std::unique_ptr<platform::RemovedFilesRights> rights_kept = CleanUnitFolder(unit_dir);
  import.BillSectionRoom = SectionRoom::kToLeave;
  // The unit's databases are made new where the folder was emptied of them: SQLite, which opens them
  // by name, finds this user's own files there, never a link another user put at a name left free.
  const std::string unit_work_db = unit_dir + "\\工程库.DB";
  MakeNewFileUnlessOwn(unit_work_db);
  EnsureWorkTables(import, unit_work_db);
  ImportUnitSections(import, unit_dir, unit, control_price);
  FinishBillTables(import, unit_dir, unit_work_db, control_price);
}
