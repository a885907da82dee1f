#include "export/converter_handoff.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/ini.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/crash_points.h"
#include "platform/shared_folders/entry_group.h"
#include "platform/shared_folders/file_lock.h"
#include "platform/shared_folders/lock_notes.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/new_files.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/ui.h"

namespace xml_export {

namespace {

namespace fs = std::filesystem;

// A hand-off file that the hand-off may not write: a link, a folder, anything but a regular file.
class HandOffFileRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Refuses a link, or anything else that is not a regular file, at a hand-off file's name, before
// anything is read or written through it; a missing file passes (it is made by a rename).
// 集成工具 itself is reached as the platform's opener walks: a link of another user on the way is
// refused, naming it, its owner and where it points.
void RefuseAnythingButAFile(const fs::path& path) {
  const platform::WalkedName walked = platform::WalkToFolderOf(path);
  if (walked.refused) throw HandOffFileRefused(walked.refused->Refusal());
  struct stat status {};
  if (!walked || ::fstatat(walked.folder.get(), walked.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      S_ISREG(status.st_mode))
    return;
  const std::string what = S_ISLNK(status.st_mode) ? "a link to " + platform::LinkTargetAt(walked.folder.get(), walked.name)
                           : S_ISDIR(status.st_mode) ? "a folder"
                                                     : "no regular file";
  throw HandOffFileRefused(platform::PathText(path) + " is " + what +
                           ", not a file of the hand-off, which is never written through it: the program "
                           "folder's administrator must put a file in its place (ztb.ini may be empty) that "
                           "every user who exports may read");
}

// ztb.ini made where it is missing, in 集成工具 itself: O_EXCL makes a new file of this user's or none,
// and a link at the name, even to nothing, is never followed.
void MakeLockFileIfMissing(const fs::path& path, const std::string& file) {
  const platform::NewFile made = platform::MakeNewFile(path);
  if (made.descriptor >= 0) {
    ::close(made.descriptor);
    return;
  }
  if (made.error != EEXIST) throw platform::IniWriteError(file, made.error);
}

// The hand-off's lock: ztb.ini itself (so that every export locks one file), held by this export;
// another export's hand-off is waited for as any lock is, then refused naming its holder. What the wait
// finds at the name is looked at again, as it may have been put there meanwhile.
platform::FileLock HandOffLock(const fs::path& path, const std::string& file) {
  MakeLockFileIfMissing(path, file);
  RefuseAnythingButAFile(path);
  platform::FileLock held(path, platform::LockMode::kExclusive, platform::LockWaitingNote(path));
  RefuseAnythingButAFile(path);
  return held;
}

// The new file takes the group of the one it replaces, as it takes its mode, so that whoever could read
// the old one reads the new one; where this user may not give it that group, it keeps its own.
void KeepGroup(const fs::path& replaced, const fs::path& written) {
  struct stat status {};
  if (::lstat(replaced.c_str(), &status) != 0) return;
  try {
    (void)platform::SetEntryGroup(written, status.st_gid);
  } catch (const platform::OpenRefused&) {
    // The rename that follows walks the same way and is refused there, naming the link.
  }
}

// One read-modify-write of a hand-off file, replaced through a new file (platform::UpdateIniFile) that
// keeps the old one's mode and group; `before_rename` is then called with the new file.
void UpdateHandOffFile(const std::string& file, const std::function<bool(platform::IniDocument&)>& change,
                       const std::function<void(const fs::path&)>& before_rename = {}) {
  const fs::path path = platform::ResolvePath(file);
  RefuseAnythingButAFile(path);
  platform::UpdateIniFile(file, change, true, [&](const fs::path& written) {
    KeepGroup(path, written);
    if (before_rename) before_rename(written);
  });
}

// "PATH: owner A, group cost, mode 0600"; empty when it cannot be looked at.
std::string RightsOf(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return {};
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
  return platform::PathText(path) + ": owner " + platform::UserName(status.st_uid) + ", group " + platform::GroupName(status.st_gid) +
         ", mode " + mode;
}

// What is said after the refusal of a hand-off file this user may not read or replace: the file's and
// 集成工具's owner and mode, and what the program folder's administrator must do for every user who
// exports.
std::string AdministratorAdvice(const fs::path& file) {
  const fs::path tools = file.parent_path();
  std::string rights = RightsOf(file);
  const std::string folder = RightsOf(tools);
  rights += (rights.empty() || folder.empty() ? "" : "; ") + folder;
  const std::string shown = platform::PathText(tools);
  return " (" + rights + "): every user who exports reads GxZb.QnSys and ztb.ini and replaces them in " + shown +
         "; the program folder's administrator must allow that to each of them (for the users of one group: "
         "chgrp -R GROUP " + shown + "; chmod 2775 " + shown + "; chmod g+r " + shown + "/GxZb.QnSys " + shown +
         "/ztb.ini)";
}

bool IsRefusedAccess(int error) { return error == EACCES || error == EPERM; }

// A hand-off file this user may not read is refused before it is replaced: its replacement would keep
// none of its entries.
void RefuseUnreadable(const fs::path& path, const std::string& file) {
  if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0 || errno == ENOENT) return;
  throw HandOffFileRefused("cannot read " + platform::ShownPath(file) + ": " + platform::SystemReasonText(errno) +
                           AdministratorAdvice(path));
}

}  // namespace

void HandOffToConverter(const ExportRequest& request, ExportOutcome& outcome) {
  const std::string tools = request.root_folder + "集成工具\\";
  const std::string mapping = tools + "GxZb.QnSys";
  const std::string handoff = tools + "ztb.ini";
  const std::string converter = platform::PathText(platform::ResolvePath(tools + "PXmlC.exe"));
  std::optional<platform::HeldStart> start;
  try {
    const platform::FileLock held = HandOffLock(platform::ResolvePath(handoff), handoff);
    // The converter runs as this user: one that another user put at its name (or a link of theirs) is
    // refused before either hand-off file is written, and the one judged is the one started.
    const platform::ProgramFile program = platform::OpenProgramFile(converter);
    if (!program.refusal.empty()) throw HandOffFileRefused(program.refusal);
    platform::HoldPoint("converter-judged");
    RefuseAnythingButAFile(platform::ResolvePath(mapping));
    RefuseUnreadable(platform::ResolvePath(mapping), mapping);
    const std::string validation = IniReadString(
        mapping, request.new_standard ? "区标准验证文件_南宁" : "区标准验证文件_全区", "文件名", "");
    UpdateHandOffFile(mapping, [&](platform::IniDocument& document) {
      return document.SetValue("区标准验证文件", "文件名", validation);
    });
    UpdateHandOffFile(
        handoff,
        [&](platform::IniDocument& document) {
          if (request.filing) document.SetValue("备案", "备案", "1");
          document.SetValue("招投标文件", "文件名", outcome.file);
          return true;
        },
        [&](const fs::path& written) { start.emplace(program, std::vector<std::string>{}, written, "converter"); });
    outcome.handoff = true;
    if (platform::FileExists(handoff)) {
      outcome.converter = converter;
      outcome.converter_started = start && start->Run();
    }
  } catch (const platform::LockBusyError& error) {
    outcome.handoff_error = error.what();
  } catch (const platform::LockUnavailableError& error) {
    outcome.handoff_error = error.what();
    if (IsRefusedAccess(error.error_number())) outcome.handoff_error += AdministratorAdvice(platform::ResolvePath(handoff));
  } catch (const platform::IniWriteError& error) {
    outcome.handoff_error = error.what();
    if (error.error() == 0 || IsRefusedAccess(error.error()))
      outcome.handoff_error += AdministratorAdvice(platform::ResolvePath(error.file_name()));
  } catch (const HandOffFileRefused& error) {
    outcome.handoff_error = error.what();
  }
  if (!outcome.handoff_error.empty()) {
    const std::string fault =
        "文件已写出（" + platform::ShownPath(outcome.file) + "），但未交给转换程序：" + outcome.handoff_error;
    platform::ui::ShowMessage(fault);
    outcome.faults.push_back(fault);
    return;
  }
  platform::ui::ShowMessage("转换完毕!");
  if (!outcome.converter.empty() && !outcome.converter_started) {
    const std::string fault = "未能启动转换程序：" + platform::ShownPath(outcome.converter);
    platform::ui::ShowMessage(fault);
    outcome.faults.push_back(fault);
  }
}

std::string NotHandedOverText() {
  return "the file is written, but it was not handed to the converter (集成工具/ztb.ini does not name it)";
}

std::string HandOverAgainText(const std::string& again) {
  return "`" + again + "` writes it again and hands it over";
}

std::string InPlaceNotHandedOverText(const std::string& file, bool replaced, const std::string& again) {
  return "the file " + platform::ShownPath(file) + " was in place" + (replaced ? " of the earlier file" : "") +
         ": " + NotHandedOverText() + (again.empty() ? "" : "; " + HandOverAgainText(again));
}

}  // namespace xml_export
