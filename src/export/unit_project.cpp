/*
 * Builds one unit's element of the export: attributes first, then its sections and an indicator
 * block. WriteUnitProject stops on an archive that is missing from its folder or lacks its main
 * section before it touches the element, then loads a UnitContext and draws the attributes from
 * the archive, the project summary and the context's defaults. WriteUnitSections opens the
 * databases, and the indicators follow only if that succeeded. Attributes appear in the order they
 * are first set, so the sequence of SetAttribute calls fixes the file's layout.
 */
#include "export/unit_project.h"

#include <memory>
#include <stdexcept>

#include "common/db_helpers.h"
#include "common/exchange_format.h"
#include "common/number_forms.h"
#include "common/text_helpers.h"
#include "export/unit_sections.h"
#include "platform/ini.h"
#include "platform/shared_folders/paths.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace xml_export {

namespace {

constexpr std::string_view kPrivateUseUnitMark = "\xEE\x80\x80";  // U+E000, the host's area unit
constexpr std::string_view kSquareMetre = "㎡";
constexpr std::string_view kDefaultQuotaLibraryNo = "11010105";

void KeepBefore(std::string& text, std::string_view mark) {
  if (const auto at = text.find(mark); at != std::string::npos) text.resize(at);
}

// The unit whose 工程号 names no plain folder: nothing of it is read from disk.
std::unique_ptr<UnitContext> UnreadableUnit(const ProjectExport& project, std::string_view unit_no) {
  auto unit = std::make_unique<UnitContext>();
  unit->unit_dir = project.project_dir + "\\" + std::string(unit_no);
  unit->unit_no = std::string(unit_no);
  // The archive of this context stays empty, so WriteUnitProject falls back on this number for the
  // quota library attribute.
  unit->quota_library_no = project.job.mapping.Read("消耗量标准名称与编号对照表", "", kDefaultQuotaLibraryNo);
  return unit;
}

// Returns a pointer into summary, so the vector must outlive its use. A blank number is not
// special: it matches the first row whose number is blank too.
const ProjectSummaryRow* FindUnitRow(const std::vector<ProjectSummaryRow>& summary, std::string_view unit_no) {
  const std::string wanted = platform::Trim(unit_no);
  for (const ProjectSummaryRow& row : summary) {
    if (platform::Trim(row.unit_no) == wanted) return &row;
  }
  return nullptr;
}

}  // namespace

std::string FloorAreaText(std::string_view text) {
  std::string area(text);
  // Bare units are tested before the cuts, because cutting "m2" at "m" would leave nothing and
  // give "1" instead of "0". With a number in front, "1200.5m2" is cut at "m" to "1200.5" and
  // "80㎡" becomes "80".
  if (area.empty() || area == "m2" || area == kPrivateUseUnitMark || area == kSquareMetre) area = "0";
  KeepBefore(area, kPrivateUseUnitMark);
  KeepBefore(area, kSquareMetre);
  KeepBefore(area, "m");
  return area.empty() ? "1" : area;
}

std::string ReadNameValue(std::string_view file, std::string_view key, std::string_view default_text) {
  std::string bytes;
  if (!platform::FileExists(file) || !platform::ReadFileBytes(file, bytes)) return std::string(default_text);
  for (const std::string& line : SplitLines(platform::Cp936ToUtf8(bytes))) {
    const auto equals = line.find('=');
    if (equals == std::string::npos || !platform::EqualsIgnoreAsciiCase(line.substr(0, equals), key)) continue;
    const std::string value = line.substr(equals + 1);
    // The first line with the key settles the result: an empty value gives the default even if a
    // later line repeats the key. Further "=" signs belong to the value, so "k=a=b" gives "a=b".
    return value.empty() ? std::string(default_text) : value;
  }
  return std::string(default_text);
}

void WriteUnitProject(ProjectExport& project, const std::vector<ProjectSummaryRow>& summary,
                      std::string_view unit_no, platform::xml::Node unit_element) {
  const ExportContext& job = project.job;
  namespace attribute = exchange_format::unit;
  const bool readable = platform::IsPlainName(unit_no);
  // A unit folder without its archive would be written from empty values, with the totals of whatever
  // summary row has no 工程号: the export ends here instead, naming the file. (A unit whose folder is
  // missing is written with its attributes only, as one whose databases are missing.)
  const std::string unit_dir = project.project_dir + "\\" + std::string(unit_no);
  if (readable && platform::DirectoryExists(unit_dir) && !platform::FileExists(unit_dir + "\\000.gc")) {
    throw ExportDataError("单位工程档案文件不存在：" + platform::ShownPath(unit_dir + "\\000.GC"));
  }
  // An archive without its [工程档案] (a file cut by a stopped write) would give the same wrong unit.
  if (readable && platform::FileExists(unit_dir + "\\000.gc") &&
      !platform::LoadIniDocument(unit_dir + "\\000.gc").HasSection("工程档案")) {
    throw ExportDataError("单位工程 " + std::string(unit_no) + " 的档案文件 " +
                          platform::ShownPath(unit_dir + "\\000.GC") + " 缺少 [工程档案]，无法导出");
  }
  const std::unique_ptr<UnitContext> unit =
      readable ? PrepareExportUnit(job, unit_dir) : UnreadableUnit(project, unit_no);
  const IniSnapshot& archive = unit->unit_ini;

  std::string name = readable ? ReadNameValue(unit->unit_dir + "\\000.gc", "工程名称_招标", "") : std::string();
  if (name.empty()) name = archive.Read("工程档案", "工程名称");
  unit_element.SetAttribute(attribute::kName, name);
  unit_element.SetAttribute(attribute::kFloorArea, FloorAreaText(archive.Read("工程档案", "建筑面积")));

  // The number inside the archive, not the folder name in unit_no, selects the summary row.
  const std::string archive_unit_no = archive.Read("工程档案", "工程号");
  const ProjectSummaryRow* row = FindUnitRow(summary, archive_unit_no);
  // A number without a summary row gets a value-initialised one, so its zero cost triggers the
  // message below just as a stored zero does.
  const ProjectSummaryRow amounts = row ? *row : ProjectSummaryRow{};
  if (amounts.cost == 0 && !job.IsTender()) {
    platform::ui::ShowMessage(archive_unit_no + "：该工程总造价为0，请检查工程号是否和招标文件一致！");
  }
  // A tender file carries "0" for cost and safety fee whatever the summary holds; the provisional
  // total is written as it stands for tenders too.
  unit_element.SetAttribute(attribute::kTotalCost, job.IsTender() ? "0" : FloatToStr(amounts.cost));
  unit_element.SetAttribute(attribute::kSafetyFee, job.IsTender() ? "0" : FloatToStr(amounts.safety_fee));
  unit_element.SetAttribute(attribute::kLabourInsurance, "0");
  unit_element.SetAttribute(attribute::kProvisionalTotal, FloatToStr(amounts.provisional));
  unit_element.SetAttribute(attribute::kQuotaLibraryNo, archive.Read("工程档案", "定额库编号", unit->quota_library_no));
  const bool simple_rules = unit->quota_rule_name.find("拆除") != std::string::npos || !job.host_is_v17;
  unit_element.SetAttribute(attribute::kBillStandard, simple_rules ? "2016简易" : "2016一般");

  // Declared before DbOpenFailed and the section writers run, so that messages shown during either
  // name this unit.
  const DbOpenOwner owner("单位工程 " + std::string(unit_no));
  if (!readable) {
    DbOpenFailed("单位工程库打开失败，请尝试重新计算！", unit_dir + "\\工程库.DB");
    return;
  }
  const bool sections_written = WriteUnitSections(job, *unit, unit_element);
  // The context is destroyed when this call ends, so its left-out items are copied to the project.
  for (const std::string& item : unit->items_left_out)
    project.items_left_out.push_back("单位工程 " + std::string(unit_no) + "：" + item);
  if (!sections_written) return;
  project.seams.write_indicators(
      job, *unit, unit_element.AddChild(project.filing ? "指标分析" : "指标分析2013"), project.today);
}

}  // namespace xml_export
