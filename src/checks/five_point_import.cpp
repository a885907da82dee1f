// Loading one exchange file of the five-point pre-check: the project facts, the fee standards of each
// unit and the rows of its sections, all under the file's tag.
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "checks/five_point.h"
#include "checks/scratch_store.h"
#include "common/scoped_window.h"
#include "common/text_helpers.h"
#include "platform/db/transaction.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/readable_file.h"
#include "platform/xml_outline.h"

using checks::FivePointRun;

namespace {

using platform::xml::Node;

struct MaterialList {
  std::string_view element;
  std::string_view label;
};
constexpr MaterialList kMaterialLists[] = {
    {"甲方指定评标材料", "甲方评标材料"},
    {"甲方指定暂估价材料", "甲方暂估价材料"},
    {"发包人提供材料和工程设备一览表", "发包人主要材料"},
    {"承包人提供主要材料和工程设备", "承包人主要材料"},
};

}  // namespace

bool FivePointRun::ImportTenderFile(std::string_view file_name, std::string_view tag, std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    return false;
  };
  if (const platform::FileCheck readable = platform::CheckReadableFile(file_name); !readable)
    return fail(readable.message);
  // A file of the plain shape is read unit by unit, so that only one unit's nodes are held at a time.
  platform::xml::DocumentOutline outline;
  if (outline.Load(file_name)) {
    auto units_of = [&](std::size_t index, Node, const std::function<void(Node)>& load) {
      return outline.VisitPieces(index, load);
    };
    try {
      if (const std::optional<std::string> reason = LoadProjectRows(outline.Root(), units_of, file_name, tag))
        return fail(*reason);
      return true;
    } catch (const UnitNotWellFormed&) {
      // Nothing of the file is kept; loading it whole tells the user why it cannot be read.
    }
  }

  // Any other file is parsed whole; the document is held only while its rows are taken out.
  struct ReleaseDocument {
    std::unique_ptr<platform::xml::Document>& document;
    ~ReleaseDocument() { document.reset(); }
  } release{XmlDoc};
  XmlDoc = std::make_unique<platform::xml::Document>();
  std::string reason;
  if (!XmlDoc->LoadFile(file_name, &reason))
    return fail("文件“" + platform::ShownPath(file_name) + "”无法读取：" + reason);
  auto units_of = [](std::size_t, Node single, const std::function<void(Node)>& load) {
    for (const Node unit : single.Children()) load(unit);
    return true;
  };
  if (const std::optional<std::string> failure = LoadProjectRows(XmlDoc->Root(), units_of, file_name, tag))
    return fail(*failure);
  return true;
}

std::optional<std::string> FivePointRun::LoadProjectRows(Node project, const UnitsOf& units_of,
                                                       std::string_view file_name, std::string_view tag) {
  if (project.Name() != "建设项目") return "文件“" + platform::ShownPath(file_name) + "”中没有建设项目";
  try {
    platform::db::Transaction transaction(FDZtb);
    const std::int64_t file_type = LeadingInteger(project.AttributeValue("文件类型"));
    auto fact = [&](std::string text) { checks::AppendFactRow(FDZtb, {file_type, std::move(text), std::string(tag)}); };
    auto fact_of = [&](Node element, std::string_view attribute, std::string_view head) {
      if (element.HasAttribute(attribute)) fact(std::string(head) + std::string(element.AttributeValue(attribute)));
    };
    fact_of(project, "项目编号", "项目编号=");
    fact_of(project, "项目名称", "项目名称=");

    const std::vector<Node> children = project.Children();
    // The progress window of the file, closed however the load ends.
    const auto progress = ScopedWindow::Progress("正在导入招投标文件检查,请稍候..." + std::string(tag),
                                                 static_cast<int>(children.size()));
    for (size_t i = 0; i < children.size(); ++i) {
      const Node single = children[i];
      const int position = static_cast<int>(i);
      progress.Step(position, single.Name());
      if (single.Name().find("单项工程") == std::string_view::npos) continue;
      fact_of(single, "工程名称", "工程名称=");
      // Every child of a 单项工程 is taken as a unit project, whatever its element name.
      auto load_unit = [&](const Node unit) {
        const std::string unit_name(unit.AttributeValue("工程名称"));
        progress.Step(position, unit_name);
        fact("工程名称=" + unit_name);
        FeeStandardNames.clear();
        for (const Node standard : unit.Child("取费标准").Children()) {
          const std::string id(standard.AttributeValue("取费标准ID"));
          const std::string name(standard.AttributeValue("取费标准名称"));
          fact(unit_name + "[取费标准ID]：" + id + "=" + name);
          FeeStandardNames[id] = name;
        }
        ImportFeeSummary(unit.Child("费用汇总"), unit_name, tag);
        int items = 0;
        ImportBoqItems(unit.Child("分部分项"), unit_name, tag, items);
        ImportMeasures(unit.Child("措施项目"), unit_name, tag);
        ImportOtherItems(unit.Child("其他项目"), unit_name, tag);
        ImportDayWork(unit.Child("计日工"), unit_name, tag);
        if (SkipEvaluationMaterials == 0) {
          const std::string_view table = checks::MaterialTableOfTag(tag);
          for (const MaterialList& list : kMaterialLists) {
            const Node element = unit.Child(list.element);
            if (element) ImportMaterialList(element, unit_name, table, list.label);
          }
        }
      };
      if (!units_of(i, single, load_unit)) throw UnitNotWellFormed{};
    }
    FeeStandardNames.clear();
    transaction.commit();
  } catch (const UnitNotWellFormed&) {
    FeeStandardNames.clear();
    throw;
  } catch (const std::exception& e) {
    FeeStandardNames.clear();
    return "文件“" + platform::ShownPath(file_name) + "”无法载入检查库：" + e.what();
  }
  return std::nullopt;
}
