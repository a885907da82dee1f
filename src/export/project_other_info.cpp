#include "export/project_other_info.h"

#include <optional>
#include <vector>

#include "common/text_helpers.h"
#include "export/preparation_notes.h"
#include "platform/db/error.h"
#include "platform/text.h"

namespace xml_export {

namespace {

constexpr std::string_view kCertificateKey = "软件测评合格编号";

void AppendRow(platform::xml::Node element, std::string_view name, std::string_view value) {
  platform::xml::Node row = element.AddChild("项目其他信息明细");
  row.SetAttribute("属性名称", name);
  row.SetAttribute("属性值", value);
}

// The kinds of the project's rows that have one, in Sort order; none when the table cannot be read.
std::vector<std::string> UnitKinds(platform::db::Connection& project_db) {
  std::vector<std::string> kinds;
  try {
    auto rows = project_db.prepare("SELECT \"工程类型\" FROM \"项目_工程项目\" ORDER BY \"Sort\"");
    while (rows.step()) {
      std::string kind = platform::Trim(rows.column(0).as_text());
      if (!kind.empty()) kinds.push_back(std::move(kind));
    }
  } catch (const platform::db::DbError&) {
    kinds.clear();
  }
  return kinds;
}

// The number of the entry named exactly `name`; nullopt when there is none.
std::optional<std::string> EntryNumber(const std::vector<std::string>& entries, std::string_view name) {
  for (const std::string& entry : entries) {
    const std::size_t equals = entry.find('=');
    const std::string_view entry_name = std::string_view(entry).substr(0, equals);
    if (entry_name == name) return equals == std::string::npos ? std::string() : entry.substr(equals + 1);
  }
  return std::nullopt;
}

}  // namespace

std::string CertificateNumbers(platform::db::Connection& project_db, std::string_view configured) {
  const std::vector<std::string> entries = SplitText(configured, "|");
  std::string numbers;
  if (!project_db.is_open()) return numbers;
  for (const std::string& kind : UnitKinds(project_db)) {
    const std::string number = EntryNumber(entries, kind).value_or(EntryNumber(entries, "默认").value_or(""));
    // Kept as the host does it: a number already contained in the text, even inside another, is not
    // added again; an empty number is never contained, so it adds an empty item.
    if (!number.empty() && ContainsText(numbers, number)) continue;
    if (numbers.empty()) {
      numbers = number;
    } else {
      numbers += "*" + number;
    }
  }
  return numbers;
}

void WriteProjectOtherInfo(ProjectExport& project, platform::xml::Node element) {
  platform::xml::Node notes_row = element.AddChild("项目其他信息明细");
  const ProjectNotes notes = ReadProjectNotes(project);
  notes_row.SetAttribute("属性名称", "编制说明");
  notes_row.SetAttribute("属性值", notes.text);
  for (const auto& [name, value] : project.job.mapping.Entries("软件版本信息")) {
    AppendRow(element, name, name == kCertificateKey ? CertificateNumbers(project.project_db, value) : value);
  }
}

}  // namespace xml_export
