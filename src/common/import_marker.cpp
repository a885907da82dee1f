#include "common/import_marker.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>
#include <utility>

#include "common/text_helpers.h"
#include "platform/file_lock.h"
#include "platform/file_replace.h"
#include "platform/paths.h"
#include "platform/process_identity.h"
#include "platform/system_reason.h"

namespace {

constexpr std::string_view kImportText =
    "此工程的导入没有完成（程序或计算机中途停止），工程已损坏，请删除后重新导入。\r\n";
constexpr std::string_view kRecalculationText =
    "此工程的重新计算没有完成（程序或计算机中途停止），请重新计算工程。\r\n";

// The line after the text that names the mark's writer: its process id and start time.
constexpr std::string_view kWriterLabel = "写入进程: ";

std::function<std::string(std::string_view number)> recalculation_command = [](std::string_view number) {
  return "kdxml host-recalc " + ShellWord(number);
};

std::string MarkerOf(std::string_view project_folder) {
  return std::string(project_folder) + "\\" + std::string(kImportMarkerFile);
}

// The mark's text for the user, then the line naming this process as its writer.
bool WriteMark(std::string_view project_folder, std::string_view text) {
  const platform::ProcessIdentity writer = platform::ThisProcess();
  const std::string mark = std::string(text) + std::string(kWriterLabel) + std::to_string(writer.pid) + " " +
                           std::to_string(writer.start) + "\r\n";
  return platform::WriteFileDurably(platform::ResolvePath(MarkerOf(project_folder)), mark);
}

// The writer the mark names; nullopt for a mark that names none (one written before marks named it).
std::optional<platform::ProcessIdentity> WriterOf(std::string_view mark) {
  const std::size_t label = mark.find(kWriterLabel);
  if (label == std::string_view::npos) return std::nullopt;
  std::istringstream numbers(std::string(mark.substr(label + kWriterLabel.size())));
  platform::ProcessIdentity writer;
  if (!(numbers >> writer.pid >> writer.start)) return std::nullopt;
  return writer;
}

struct FoundMark {
  ProjectMark kind = ProjectMark::kNone;
  std::optional<platform::ProcessIdentity> writer;
};

// The folder's mark: none, the work of another process that still runs, or the work of one that
// stopped (a mark whose writer is this process, or that names no writer, is taken as stopped).
FoundMark ReadMark(std::string_view project_folder) {
  const std::string marker = MarkerOf(project_folder);
  if (!platform::FileExists(marker)) return {};
  std::string mark;
  platform::ReadFileBytes(marker, mark);
  FoundMark found{ProjectMark::kStoppedImport, WriterOf(mark)};
  if (found.writer && found.writer->pid != platform::ThisProcess().pid && platform::IsRunning(*found.writer))
    found.kind = ProjectMark::kInProgress;
  else if (mark.starts_with(kRecalculationText))
    found.kind = ProjectMark::kStoppedRecalculation;
  return found;
}

// The folders whose marks a live HoldImportMarks keeps; nullptr when none lives. Kept as their real
// paths: the import and the work after it may spell one folder differently.
std::vector<std::filesystem::path>* held_marks = nullptr;

std::filesystem::path HeldPath(std::string_view project_folder) {
  std::error_code error;
  const std::filesystem::path path = platform::ResolvePath(project_folder);
  std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
  return error ? path.lexically_normal() : real;
}

// Removes the mark; the text of the error when it stays.
std::optional<std::string> RemoveMark(const std::filesystem::path& project_folder) {
  const std::filesystem::path marker = project_folder / std::string(kImportMarkerFile);
  std::error_code error;
  std::filesystem::remove(marker, error);
  if (!error) {
    platform::RemoveFileDurably(marker);  // gone already: the folder synced
    return std::nullopt;
  }
  return "无法删除文件 " + platform::ShownPath(platform::PathText(marker)) + "（" + error.message() +
         "），工程仍标记为未完成。";
}

// The last component of a folder path text: the project's number.
std::string NumberOf(std::string_view project_folder) {
  return platform::PathText(platform::ResolvePath(project_folder).lexically_normal().filename());
}

}  // namespace

bool MarkImportStarted(std::string_view project_folder) {
  if (held_marks) std::erase(*held_marks, HeldPath(project_folder));
  return WriteMark(project_folder, kImportText);
}

std::string MarkNotWrittenMessage(std::string_view project_folder, int error_number) {
  const std::string reason =
      error_number ? platform::SystemReasonText(error_number) : "磁盘空间不足或没有写入权限";
  return "无法写入文件 " + platform::ShownPath(MarkerOf(project_folder)) + "（" + reason + "），未做改动。";
}

bool MarkRecalculationStarted(std::string_view project_folder) { return WriteMark(project_folder, kRecalculationText); }

bool MakeMarkedFolder(std::string_view project_folder) {
  namespace fs = std::filesystem;
  fs::path folder = platform::ResolvePath(project_folder);
  if (!folder.has_filename()) folder = folder.parent_path();  // a trailing separator names the same folder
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
  // errno keeps the reason of the failed step, not of the cleanup after it.
  const auto fail = [&](int error_number) {
    fs::remove_all(pattern, error);
    errno = error_number;
    return false;
  };
  if (!MarkImportStarted(pattern)) return fail(errno);
  fs::rename(pattern, folder, error);
  if (error) return fail(error.value());
  return true;
}

void MarkImportFinished(std::string_view project_folder) {
  if (held_marks) {
    held_marks->push_back(HeldPath(project_folder));
    return;
  }
  if (std::optional<std::string> failure = RemoveMark(platform::ResolvePath(project_folder)))
    throw ImportMarkError(*failure);
}

HoldImportMarks::HoldImportMarks() {
  if (held_marks) return;
  held_marks = new std::vector<std::filesystem::path>;
  holds_ = true;
}

HoldImportMarks::~HoldImportMarks() {
  if (!holds_) return;
  delete held_marks;
  held_marks = nullptr;
}

void HoldImportMarks::Finish() {
  if (!holds_) return;
  const std::vector<std::filesystem::path> folders = std::move(*held_marks);
  held_marks->clear();
  std::optional<std::string> first_failure;
  for (const std::filesystem::path& folder : folders) {
    std::optional<std::string> failure = RemoveMark(folder);
    if (failure && !first_failure) first_failure = std::move(failure);
  }
  if (first_failure) throw ImportMarkError(*first_failure);
}

ProjectMark MarkOf(std::string_view project_folder) { return ReadMark(project_folder).kind; }

std::optional<std::string> HalfBuiltProjectMessage(std::string_view project_folder) {
  const std::string project = platform::ShownPath(project_folder);
  const FoundMark mark = ReadMark(project_folder);
  switch (mark.kind) {
    case ProjectMark::kNone:
      return std::nullopt;
    case ProjectMark::kInProgress:
      return platform::LockBusyError(platform::ResolvePath(project_folder), platform::ProcessText(mark.writer->pid)).what();
    case ProjectMark::kStoppedRecalculation:
      return "工程 " + project + " 的重新计算没有完成（程序或计算机中途停止），不能使用；请重新计算工程：" +
             recalculation_command(NumberOf(project_folder)) + "。";
    case ProjectMark::kStoppedImport:
      break;
  }
  return "工程 " + project +
         " 的导入没有完成（程序或计算机中途停止），工程已损坏，不能使用；请删除后重新导入。";
}

void SetRecalculationCommand(std::function<std::string(std::string_view number)> command) {
  recalculation_command = std::move(command);
}

bool RecalculationMayFinish(std::string_view project_folder) {
  const ProjectMark mark = MarkOf(project_folder);
  return mark == ProjectMark::kNone || mark == ProjectMark::kStoppedRecalculation;
}
