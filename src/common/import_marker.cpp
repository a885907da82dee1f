#include "common/import_marker.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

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

// The folders whose marks a live HoldImportMarks keeps; nullptr when none lives.
std::vector<std::string>* held_marks = nullptr;

void RemoveMark(std::string_view project_folder) {
  platform::RemoveFileDurably(platform::ResolvePath(MarkerOf(project_folder)));
}

}  // namespace

bool MarkImportStarted(std::string_view project_folder) {
  return platform::WriteFileDurably(platform::ResolvePath(MarkerOf(project_folder)), kImportText);
}

bool MarkRecalculationStarted(std::string_view project_folder) {
  return platform::WriteFileDurably(platform::ResolvePath(MarkerOf(project_folder)), kRecalculationText);
}

bool MakeMarkedFolder(std::string_view project_folder) {
  namespace fs = std::filesystem;
  const fs::path folder = platform::ResolvePath(project_folder);
  std::error_code error;
  if (fs::is_directory(folder, error)) return MarkImportStarted(project_folder);
  const fs::path parent = folder.parent_path();
  if (!platform::MakeDirectories(platform::PathText(parent))) return false;
  constexpr std::string_view kPrefix = ".kdxml-new-";
  platform::RemoveStoppedProcessEntries(parent, kPrefix);
  std::string pattern = platform::PathText(parent / (platform::ProcessTag(kPrefix) + "-XXXXXX"));
  if (!::mkdtemp(pattern.data())) return false;
  // mkdtemp makes it private (drwx------); a project folder gets the permissions any folder made here gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(pattern.c_str(), 0777 & ~mask);
  if (!MarkImportStarted(pattern)) {
    fs::remove_all(pattern, error);
    return false;
  }
  fs::rename(pattern, folder, error);
  if (error) {
    fs::remove_all(pattern, error);
    return false;
  }
  return true;
}

void MarkImportFinished(std::string_view project_folder) {
  if (held_marks) held_marks->emplace_back(project_folder);
  else RemoveMark(project_folder);
}

HoldImportMarks::HoldImportMarks() {
  if (held_marks) return;
  held_marks = new std::vector<std::string>;
  holds_ = true;
}

HoldImportMarks::~HoldImportMarks() {
  if (!holds_) return;
  std::vector<std::string>* folders = held_marks;
  held_marks = nullptr;
  for (const std::string& folder : *folders) RemoveMark(folder);
  delete folders;
}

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
