#include "bidform/import_job.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bidform/import_error.h"
#include "common/db_helpers.h"
#include "common/exchange_format.h"
#include "common/files.h"
#include "common/import_marker.h"
#include "common/input_history_box.h"
#include "common/scoped_window.h"
#include "common/text_helpers.h"
#include "platform/cell.h"
#include "platform/db/deferred_sync.h"
#include "platform/db/error.h"
#include "platform/db/pinned_files.h"
#include "platform/ini.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/readable_file.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/xml.h"

namespace bidform {

namespace {

constexpr std::string_view kConverted = "转换完毕!";
constexpr std::string_view kImportFailed = "导入出错：";
constexpr std::string_view kUnknownError = "未知错误";

// Tells the user why the run ends before it imports anything, and keeps that as the run's error.
// False, to end the run.
bool Refuse(ImportOutcome& outcome, std::string text) {
  platform::ui::ShowMessage(text);
  outcome.error = std::move(text);
  return false;
}

// Loads the exchange file into the document. False, refused, when it cannot be imported; the
// document is empty then.
bool LoadExchangeFile(platform::xml::Document& document, const std::string& file, ImportOutcome& outcome) {
  document = platform::xml::Document::New("1.0");
  if (const platform::FileCheck readable = platform::CheckReadableFile(file); !readable)
    return Refuse(outcome, readable.message);
  std::string error;
  if (!document.LoadLargeFile(file, &error))
    return Refuse(outcome, "无法读取文件 " + platform::ShownPath(file) + "：" + error);
  if (document.Root().Name() != exchange_format::kProjectElement) {
    document.Clear();
    return Refuse(outcome, "文件 " + platform::ShownPath(file) +
                               " 不是招投标数据交换文件（没有元素 建设项目），无法导入!");
  }
  return true;
}

// The host files every import reads: the template work database with its project tree, and the
// mapping file. False, refused, when one is missing.
bool HostFilesPresent(const std::string& root_folder, ImportOutcome& outcome) {
  const std::string template_db = TemplateWorkDb(root_folder);
  if (!DbTableExists(template_db, "工程项目"))
    return Refuse(outcome,
                  "模板工作库 " + platform::ShownPath(template_db) + " 不存在或没有表 工程项目，无法导入!");
  const std::string mapping_file = MappingFile(root_folder);
  if (!platform::FileExists(mapping_file))
    return Refuse(outcome, "映射文件 " + platform::ShownPath(mapping_file) + " 不存在，无法导入!");
  return true;
}

// Deletes the project folder that the import made; `parent` is the folder it was made in. The
// import lets go of every file in it first.
void DeleteMadeProject(ImportContext& import, const std::string& project_folder, const std::string& parent) {
  import.SqConXm.close();
  import.SqConDw.close();
  import.SqConTmp1.close();
  import.Cell1.Close();
  const DeleteTreeRootScope scope(parent);
  DeleteTree(project_folder);
}

// The folder that holds a folder given as a path text (a trailing separator is ignored).
std::string ParentFolder(const std::string& folder) {
  platform::fs::path path = platform::ResolvePath(folder);
  if (!path.has_filename()) path = path.parent_path();
  return platform::PathText(path.parent_path());
}

// The last component of a path text: what follows its last separator (empty after a trailing one).
std::string LastComponent(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

// The host names the project folder of the headless road; the folder must still be the one it names:
// no "." or ".." that would lead the import into another folder, and a last component that is one
// plain name (or nothing, after a trailing separator). False, refused, otherwise.
bool IsProjectFolderPath(const std::string& folder, ImportOutcome& outcome) {
  std::size_t start = 0;
  while (start <= folder.size()) {
    const std::size_t end = std::min(folder.find_first_of("\\/", start), folder.size());
    const std::string_view component = std::string_view(folder).substr(start, end - start);
    if (component == "." || component == "..")
      return Refuse(outcome, "工程文件夹 " + platform::ShownPath(folder) +
                                 " 含有 . 或 ..，不是一个确定的文件夹，无法导入!");
    start = end + 1;
  }
  const std::string number = LastComponent(folder);
  if (!number.empty() && !platform::IsPlainName(number))
    return Refuse(outcome, "工程文件夹 " + platform::ShownPath(folder) + " 的名称不能用作工程号，无法导入!");
  return true;
}

// What the import noted about the file, shown once as a notice (the import itself went through),
// then forgotten.
void ShowImportReport(ImportIssues& report) {
  if (!report.empty())
    platform::ui::MessageBox(report.Report(), "提示", platform::ui::Icon::kInformation,
                             platform::ui::Buttons::kOk);
  report.clear();
}

// What the user is told of an error that ended the import. A full disk and a file that cannot be
// written are named as such: the platform's own texts do not say what the user can do about them.
std::string FailureText(const std::exception& error) {
  if (platform::db::IsDiskFull(error))
    return "磁盘空间不足，工程未能写完（" + std::string(error.what()) + "）";
  if (const auto* ini = dynamic_cast<const platform::IniWriteError*>(&error)) {
    // The operating system's reason where the disk gave one.
    const std::string reason =
        ini->error() != 0 ? platform::SystemReasonText(ini->error()) : "磁盘空间不足或没有写入权限";
    return "无法写入文件 " + platform::ShownPath(ini->file_name()) + "（" + reason + "）";
  }
  return error.what();
}

// Runs one step of the import; the text of the error that ended it, nullopt when none did.
template <class Step>
std::optional<std::string> FailureOf(Step&& step) {
  try {
    step();
    return std::nullopt;
  } catch (const std::exception& error) {
    return FailureText(error);
  } catch (...) {
    return std::string(kUnknownError);
  }
}

// Stops the import whose project folder cannot be made: the system's text, then the folder and the
// operating system's reason.
void RefuseUnwritableTarget(ImportContext& import, const std::string& project_folder, int error_number) {
  platform::ui::MessageBox("错误: 目标工作库不可写,请重新选择!（" + platform::ShownPath(project_folder) +
                               "：" + platform::SystemReasonText(error_number) + "）",
                           "错误", platform::ui::Icon::kWarning);
  import.aborted = true;
}

// The databases the import made (or found as this user's own) were written through the files held
// since; each must still stand at its name, else another user's file took it and the project is not
// the one imported.
void RequireDatabasesInPlace() {
  if (const std::string taken = platform::db::PinnedFiles::NameTaken(); !taken.empty()) throw ImportError(taken);
}

// Imports into a project folder that does not exist yet. A failure deletes the folder whole, so its
// databases are written without waiting for the disk at each commit, and saved once at the end.
void ImportIntoFolderItMakes(ImportContext& import, const std::string& project_folder,
                             const std::string& project_no) {
  // Marked as half-built until saved (the mark on the disk before the first database is written): a
  // crash before the end leaves a folder every command refuses. No mark, no import.
  if (!MakeMarkedFolder(project_folder)) {
    // A folder that cannot be made at all is told as the system tells it; one made without its mark is
    // a mark that cannot be written.
    const int error_number = errno;
    if (!platform::DirectoryExists(project_folder))
      return RefuseUnwritableTarget(import, project_folder, error_number);
    throw ImportError(MarkNotWrittenMessage(project_folder, error_number));
  }
  platform::db::DeferredSync deferred(project_folder);
  const platform::db::PinnedFiles databases_made;
  OpenTargetFolder(import, project_folder, project_no);
  if (!import.aborted) {
    RequireDatabasesInPlace();
    deferred.persist();
    MarkImportFinished(project_folder);
  }
}

// Imports into a project folder of the host's that exists already: marked until the import completes,
// so that a stop part-way leaves a folder every command refuses, and a completed import (also one into
// the folder of a stopped import) leaves it unmarked.
void ImportIntoExistingFolder(ImportContext& import, const std::string& project_folder,
                              const std::string& project_no) {
  if (!MarkImportStarted(project_folder)) throw ImportError(MarkNotWrittenMessage(project_folder, errno));
  const platform::db::PinnedFiles databases_made;
  OpenTargetFolder(import, project_folder, project_no);
  if (!import.aborted) {
    RequireDatabasesInPlace();
    MarkImportFinished(project_folder);
  }
}

// A context for the request: its settings, nothing read yet.
void SetUpContext(ImportContext& import, const ImportRequest& request) {
  import.BidFormMode = request.mode;
  import.RootFolder = request.root_folder;
  import.host_is_v17 = request.host_is_v17;
  import.ini_says_v16 = request.ini_says_v16;
}

// What the run leaves for its caller once it has ended.
void FinishOutcome(ImportOutcome& outcome, ImportContext& import, const std::optional<std::string>& failure) {
  outcome.aborted = import.aborted;
  if (failure) outcome.error = *failure;
  outcome.imported = !outcome.project_folder.empty() && !failure && !outcome.aborted;
  outcome.imported_units = std::move(import.ImportedUnits);
}

// The window road from the chosen file on.
void ImportIntoNewProject(ImportContext& import, const ImportRequest& request, const std::string& file,
                          ImportOutcome& outcome) {
  if (!LoadExchangeFile(import.XmlDoc, file, outcome) || !HostFilesPresent(request.root_folder, outcome))
    return;

  std::string number;
  if (!InputText("请输入工程号", number)) {
    platform::ui::ShowMessage(kConverted);
    return;
  }
  ScopedWindow wait = ScopedWindow::Wait("正在转换,请稍候...");
  if (number.empty()) number = "新工程";
  // The number becomes a folder of the projects folder: one plain name, nothing that leads elsewhere.
  if (!platform::IsPlainName(number)) {
    wait.Close();
    Refuse(outcome, "工程号只能是一个文件夹名（不能含有 \\ / : 或 ..），请重新输入!");
    return;
  }
  std::string project_folder = request.projects_folder + "\\" + number;
  ReplaceAll(project_folder, "\\\\", "\\");
  // A folder that the host made for this import (held before the number was checked) is no project yet.
  if (platform::PathExists(project_folder) && !IsMadeForThisImport(project_folder)) {
    // The folder of a stopped import (or recalculation) is named as such, with what clears it.
    const std::optional<std::string> stopped = HalfBuiltProjectMessage(project_folder);
    Refuse(outcome, "工程号已存在，请重新输入!" + (stopped ? "\r\n" + *stopped : std::string()));
    return;
  }

  outcome.project_no = number;
  outcome.project_folder = project_folder;
  const std::optional<std::string> failure =
      FailureOf([&] { ImportIntoFolderItMakes(import, project_folder, number); });
  wait.Close();
  if (failure) {
    // An error ends the import as it ends any command: told, with the half-built project removed.
    platform::ui::ShowMessage(std::string(kImportFailed) + *failure);
  } else if (!import.aborted) {
    // An import that stopped (its reason already shown) is no success to report.
    platform::ui::ShowMessage(kConverted);
  }
  if (failure || import.aborted) DeleteMadeProject(import, project_folder, request.projects_folder);
  ShowImportReport(import.ImportReport);
  FinishOutcome(outcome, import, failure);
}

}  // namespace

ImportContext::ImportContext() = default;
ImportContext::~ImportContext() = default;

ImportOutcome ImportTenderFile(const ImportRequest& request) {
  ImportOutcome outcome;
  ImportContext import;
  SetUpContext(import, request);

  platform::ui::FileDialog dialog;
  if (request.mode == ::BidFormMode::ImportControlPrice) {
    dialog.filter = "控制价文件(*.gxtb)|*.gxtb|所有文件 (*.*)|*.*";
    dialog.default_ext = "gxtb";
  } else {
    dialog.filter = "招标文件(*.gxzb)|*.gxzb|所有文件 (*.*)|*.*";
    dialog.default_ext = "zbf";
  }
  if (const auto choice = platform::ui::OpenFile(dialog)) {
    const std::string file = platform::Trim(choice->path);
    if (!file.empty()) ImportIntoNewProject(import, request, file, outcome);
  }
  return outcome;
}

ImportOutcome ImportIntoProjectFolder(const ImportRequest& request) {
  ImportOutcome outcome;
  // Nothing may reach the host: every failure ends here, told through the UI.
  try {
    ImportContext import;
    SetUpContext(import, request);
    import.headless = true;
    const std::string& project_folder = request.project_folder;
    std::optional<std::string> failure;
    if (IsProjectFolderPath(project_folder, outcome) &&
        LoadExchangeFile(import.XmlDoc, request.exchange_file, outcome) &&
        HostFilesPresent(request.root_folder, outcome)) {
      outcome.project_folder = project_folder;
      // The folder is the host's: only a folder that this import made (or that the host made for it)
      // is taken away again.
      const bool made_here = !platform::PathExists(project_folder) || IsMadeForThisImport(project_folder);
      failure = FailureOf([&] {
        if (made_here)
          ImportIntoFolderItMakes(import, project_folder, LastComponent(project_folder));
        else
          ImportIntoExistingFolder(import, project_folder, LastComponent(project_folder));
      });
      if (failure) platform::ui::ShowMessage(std::string(kImportFailed) + *failure);
      if ((failure || import.aborted) && made_here) {
        DeleteMadeProject(import, project_folder, ParentFolder(project_folder));
      }
    }
    ShowImportReport(import.ImportReport);
    FinishOutcome(outcome, import, failure);
  } catch (...) {
    outcome.imported = false;
    outcome.error = std::string(kUnknownError);
    try {
      platform::ui::ShowMessage(std::string(kImportFailed) + std::string(kUnknownError));
    } catch (...) {
      // Not even the message could be shown; the host still gets its result.
    }
  }
  return outcome;
}

void OpenTargetFolder(ImportContext& import, const std::string& project_folder,
                      const std::string& project_no) {
  const int error_number =
      platform::DirectoryExists(project_folder) || platform::MakeDirectories(project_folder) ? 0 : errno;
  if (!platform::DirectoryExists(project_folder))
    return RefuseUnwritableTarget(import, project_folder, error_number);
  // Both roads refuse a file without 建设项目 before they come here.
  const platform::xml::Node root = import.XmlDoc.Root();
  if (root.Name() != exchange_format::kProjectElement) return;
  ImportConstructionProject(import, project_folder, root, project_no);
}

}  // namespace bidform
