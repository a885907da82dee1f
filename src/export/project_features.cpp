#include "export/project_features.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/db_helpers.h"
#include "common/scoped_window.h"
#include "common/text_helpers.h"
#include "export/project_tree_units.h"
#include "export/sheet_table.h"
#include "platform/db/connection.h"
#include "platform/ini.h"
#include "platform/shared_folders/paths.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace xml_export {

namespace {

constexpr FeatureSheetKind kKinds[] = {
    {"建筑2013", "土建工程概况和特征表", "土建工程概况和特征表"},
    {"安装2008", "安装工程概况和特征表", "安装工程概况和特征表"},
    {"安装2015", "安装工程概况和特征表", "安装工程概况和特征表"},
    {"市政2007", "市政道路工程概况和特征表", "市政道路工程概况和特征表"},
    {"市政2014", "市政道路工程概况和特征表", "市政道路工程概况和特征表14"},
    {"园林2013", "园林绿化工程概况和特征表", "园林绿化工程概况和特征表"},
};

constexpr std::string_view kOverviewSection = "工程概况";
constexpr std::string_view kFeaturesSection = "工程特征";
constexpr std::string_view kTwoLineBreaks = "\n\r\n\r";

// A line of a mapping section: the key and the cell it names.
struct MappedCell {
  std::string key;
  int column = 1;
  int row = 1;
};

// The lines of a mapping section; a value that names no cell raises MappingCellError.
std::vector<MappedCell> MappedCells(const ExportContext& job, const std::string& section) {
  std::vector<MappedCell> cells;
  for (const auto& [key, value] : job.mapping.Entries(section)) {
    const auto cell = ParseLenientCellPosition(value);
    if (!cell) throw MappingCellError(section, key, value);
    cells.push_back({key, cell->first, cell->second});
  }
  return cells;
}

// The lists the refresh reports from.
struct FeatureReport {
  std::vector<std::string> sheet_errors;
  std::vector<std::string> features;

  static std::string Text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  }
  std::string Result() const {
    if (const std::string text = Text(sheet_errors); !platform::Trim(text).empty()) return text;
    if (const std::string text = Text(features); !platform::Trim(text).empty()) return text;
    return {};
  }
};

// A row of the project tree with its texts trimmed.
struct FeatureUnit {
  std::string number;  // 工程号
  std::string name;    // 工程名称
  std::string kind;    // 工程类型
};

class UnitRefresh {
 public:
  UnitRefresh(const ExportContext& job, std::string unit_dir, const FeatureUnit& unit, FeatureReport& report)
      : job_(job), ini_(std::move(unit_dir) + "\\000.GC"), unit_(unit), report_(report) {}

  // Reads the unit's sheet and replaces both sections of its 000.GC in one write of the file, so a stop
  // at any moment leaves the sections as they were or as refreshed, never one of them half-written.
  void Run(const std::string& work_db, const FeatureSheetKind& kind) {
    Refresh(work_db, kind);
    Store();
  }

 private:
  // A key read from the sheet, kept for the one write.
  struct SheetValue {
    std::string_view section;
    std::string key;
    std::string text;
  };

  void Refresh(const std::string& work_db, const FeatureSheetKind& kind) {
    std::vector<SheetRow> rows;
    switch (ReadSheetTable(work_db, rows)) {
      case SheetTableRead::kAbsent:
        erase_ = true;
        report_.features.push_back(std::string(kTwoLineBreaks) + unit_.name + " 工程特征表不存在，请检查");
        return;
      case SheetTableRead::kFailed:
        ReportUnreadable();
        return;
      case SheetTableRead::kRead:
        break;
    }
    std::string sheet_name(kind.row_name);
    int sheets = 0;
    for (const SheetRow& row : rows) {
      if (row.name != sheet_name) continue;
      ++sheets;
      // The 2014 municipal sheet is read by its own mapping sections, and from here on only a row of
      // that name would match: a second row of the common name is not a doubled sheet.
      if (unit_.kind == "市政2014") sheet_name = kind.sheet_name;
      ReadSheet(row, sheet_name);
    }
    if (sheets > 1) {
      report_.sheet_errors.push_back(std::string(kTwoLineBreaks) + unit_.name +
                                     " 工程：编制说明有误，请返回工程重建编制说明后再导出！");
    }
  }

  void Store() {
    if (!erase_) return;
    if (!platform::FileExists(ini_)) return;  // nothing to erase, and no file made for it
    platform::UpdateIniFile(ini_, [this](platform::IniDocument& document) {
      bool changed = document.EraseSection(kOverviewSection);
      changed = document.EraseSection(kFeaturesSection) || changed;
      for (const SheetValue& value : values_) changed = document.SetValue(value.section, value.key, value.text) || changed;
      return changed;
    });
  }

  void ReportUnreadable() {
    report_.features.push_back(std::string(kTwoLineBreaks) + unit_.name + " 工程特征表无法读取，请检查");
  }

  void ReadSheet(const SheetRow& row, const std::string& sheet_name) {
    const std::string overview_section = sheet_name + std::string(kOverviewSectionSuffix);
    const std::vector<MappedCell> overview = MappedCells(job_, overview_section);
    const std::vector<MappedCell> features = MappedCells(job_, sheet_name);
    platform::cell::SheetDocument sheet;
    if (!OpenSheet(row, sheet)) {
      ReportUnreadable();
      return;
    }
    erase_ = true;
    // A unit without its archive file gets none made for it here (Store): the export names the missing
    // file when it comes to the unit. The sheet is still read and its empty features reported.
    for (const MappedCell& cell : overview) {
      const std::string text = sheet.GetCellString(cell.column, cell.row, 0);
      if (!cell.key.empty()) values_.push_back({kOverviewSection, cell.key, text});
    }
    for (const MappedCell& cell : features) {
      const std::string text = sheet.GetCellString(cell.column, cell.row, 0);
      if (!cell.key.empty()) values_.push_back({kFeaturesSection, cell.key, text});
      if (text.empty()) report_.features.push_back(unit_.name + " : " + cell.key);
    }
  }

  const ExportContext& job_;
  std::string ini_;
  const FeatureUnit& unit_;
  FeatureReport& report_;
  bool erase_ = false;              // the sections are replaced (the sheet was read, or is absent)
  std::vector<SheetValue> values_;  // their new keys, in the order they are written
};

}  // namespace

std::span<const FeatureSheetKind> FeatureSheetKinds() { return kKinds; }

const FeatureSheetKind* FeatureSheetKindOf(std::string_view unit_kind) {
  for (const FeatureSheetKind& kind : kKinds)
    if (kind.unit_kind == unit_kind) return &kind;
  return nullptr;
}

std::vector<std::filesystem::path> FeatureArchivesRefreshed(const std::filesystem::path& project_dir) {
  // A summary that cannot be read stops the export itself, before the refresh.
  std::vector<std::filesystem::path> archives;
  for (const ProjectTreeUnit& row : ReadProjectTreeUnitsOf(project_dir).value_or(std::vector<ProjectTreeUnit>())) {
    const std::string number = platform::Trim(row.number);
    if (FeatureSheetKindOf(platform::Trim(row.kind)) == nullptr || !platform::IsPlainName(number)) continue;
    const std::filesystem::path archive = platform::ResolvePath(platform::PathText(project_dir / number / "000.GC"));
    if (platform::FileExists(platform::PathText(archive))) archives.push_back(archive);
  }
  return archives;
}

CheckResult RefreshProjectFeatures(ProjectExport& project) {
  const std::optional<std::vector<ProjectTreeUnit>> rows = ReadProjectTreeUnits(project.project_db);
  if (!rows) return {};
  std::vector<FeatureUnit> units;
  for (const ProjectTreeUnit& row : *rows)
    units.push_back({platform::Trim(row.number), platform::Trim(row.name), platform::Trim(row.kind)});
  FeatureReport report;
  const ScopedWindow progress =
      ScopedWindow::Progress("正在检查工程特征,请稍候...", static_cast<int>(units.size()));
  int step = 0;
  try {
    for (const FeatureUnit& unit : units) {
      progress.Step(++step, unit.name);
      const FeatureSheetKind* kind = FeatureSheetKindOf(unit.kind);
      if (kind == nullptr || unit.number.empty()) continue;
      if (!platform::IsPlainName(unit.number)) {
        report.features.push_back(std::string(kTwoLineBreaks) + unit.name + " 工程号“" + unit.number +
                                  "”不是一个文件夹名，工程特征未刷新");
        continue;
      }
      const std::string unit_dir = project.project_dir + "\\" + unit.number;
      const DbOpenOwner owner("单位工程 " + unit.number);
      UnitRefresh(project.job, unit_dir, unit, report).Run(unit_dir + "\\工程库.DB", *kind);
    }
  } catch (const MappingCellError& error) {
    platform::ui::ShowMessage(error.what());
    return {{}, false};
  }
  return {report.Result(), true};
}

}  // namespace xml_export
