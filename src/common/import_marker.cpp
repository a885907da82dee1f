#include "common/import_marker.h"

#include "platform/file_replace.h"
#include "platform/paths.h"

namespace {

constexpr std::string_view kImportText = "此工程的导入没有完成（程序或计算机中途停止），工程已损坏，请删除后重新导入。\r\n";
constexpr std::string_view kRecalculationText =
    "此工程的重新计算没有完成（程序或计算机中途停止），请重新计算工程。\r\n";

std::string MarkerOf(std::string_view project_folder) {
  return std::string(project_folder) + "\\" + std::string(kImportMarkerFile);
}

bool MarkedByRecalculation(std::string_view project_folder) {
  std::string text;
  return platform::ReadFileBytes(MarkerOf(project_folder), text) && text == kRecalculationText;
}

}  // namespace

bool MarkImportStarted(std::string_view project_folder) {
  return platform::WriteFileDurably(platform::ResolvePath(MarkerOf(project_folder)), kImportText);
}

bool MarkRecalculationStarted(std::string_view project_folder) {
  return platform::WriteFileDurably(platform::ResolvePath(MarkerOf(project_folder)), kRecalculationText);
}

void MarkImportFinished(std::string_view project_folder) { platform::RemoveFileDurably(platform::ResolvePath(MarkerOf(project_folder))); }

std::optional<std::string> HalfBuiltProjectMessage(std::string_view project_folder) {
  if (!platform::FileExists(MarkerOf(project_folder))) return std::nullopt;
  const std::string project = platform::ShownPath(project_folder);
  if (MarkedByRecalculation(project_folder))
    return "工程 " + project + " 的重新计算没有完成（程序或计算机中途停止），不能使用；请重新计算工程。";
  return "工程 " + project + " 的导入没有完成（程序或计算机中途停止），工程已损坏，不能使用；请删除后重新导入。";
}

bool RecalculationMayFinish(std::string_view project_folder) {
  return !platform::FileExists(MarkerOf(project_folder)) || MarkedByRecalculation(project_folder);
}
