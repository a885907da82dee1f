#include "exports/exports.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "bidform/bid_window.h"
#include "common/files.h"
#include "common/import_marker.h"
#include "common/ini.h"
#include "common/settings.h"
#include "exports/bid_window_calls.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace {

std::string FromHost(const char* text) {
  return text == nullptr ? std::string() : platform::Cp936ToUtf8(text);
}

// Runs the body of an export: whatever it throws is shown to the user and goes no further. The text
// shown, nullopt when the body ran to its end.
template <class Body>
std::optional<std::string> Guarded(Body&& body) noexcept {
  std::optional<std::string> failure;
  try {
    try {
      body();
    } catch (const std::exception& e) {
      failure = platform::FailureText(e);
      platform::ui::ShowMessage(*failure);
    } catch (...) {
      failure = "未知错误";
      platform::ui::ShowMessage(*failure);
    }
  } catch (...) {
    // Even the message could not be shown; the host must still get its result.
  }
  return failure;
}

// The window of one export call, held in FormPbLz while it exists.
class WindowOfCall {
 public:
  WindowOfCall() : form_(std::make_unique<TFormPbLz>()) { FormPbLz = form_.get(); }
  ~WindowOfCall() { FormPbLz = nullptr; }
  WindowOfCall(const WindowOfCall&) = delete;
  WindowOfCall& operator=(const WindowOfCall&) = delete;
  TFormPbLz* operator->() const { return form_.get(); }

 private:
  std::unique_ptr<TFormPbLz> form_;
};

// The program folder with a trailing separator, for the window that the host opens without one.
std::string ProgramFolderOfSettings() {
  const std::string folder = BaseDir.empty() ? HostExeFolder() : BaseDir;
  return folder.empty() ? std::string() : folder + "\\";
}

}  // namespace

extern "C" {

void KdXml_InitVar(std::uint32_t host_window, const char* base_folder) {
  Guarded([&] {
    ApplicationHandle = host_window;
    LoadSettings(FromHost(base_folder));
  });
}

void KdXml_RefreshVar(const char*, const char*, const char* user_files_dir, const char* project_name,
                      const char*, std::int32_t) {
  Guarded([&] { RefreshSettings(FromHost(user_files_dir), FromHost(project_name)); });
}

std::int32_t KdXml_Pb() {
  Guarded([] {
    if (CurrentProjectName.empty()) return;
    WindowOfCall form;
    form->RootFolder = ProgramFolderOfSettings();
    form->ShowModal();
  });
  return 1;
}

std::int32_t Zj_Xml(std::uint32_t host_window, const char* root_folder, std::int32_t host_version,
                    std::int32_t left, std::int32_t top) {
  // Only a text the host gave could fail here; what the window does is guarded inside.
  Guarded([&] { exports::OpenBidWindow(host_window, FromHost(root_folder), host_version == 17, left, top); });
  return 1;
}

std::int32_t Zj_XmlTb(std::int32_t, const char* root_folder, const char* exchange_file,
                      const char* project_folder) {
  Guarded([&] {
    exports::ImportControlPriceInto(FromHost(root_folder), FromHost(exchange_file), FromHost(project_folder));
  });
  return 1;
}

}  // extern "C"

namespace exports {

std::optional<bidform::ImportOutcome> OpenBidWindow(std::uint32_t host_window, const std::string& root,
                                                    bool host_is_v17, std::int32_t left, std::int32_t top) noexcept {
  std::optional<bidform::ImportOutcome> import;
  const std::optional<std::string> failure = Guarded([&] {
    ApplicationHandle = host_window;
    // The project the window imports stays marked until its key 招标文件 below is written too.
    HoldImportMarks marked_until_flagged;
    std::string project_no;
    {
      WindowOfCall form;
      form->RootFolder = root;
      form->host_is_v17 = host_is_v17;
      form->Top = top;
      form->Left = left;
      // The window's import may delete a half-built project of its projects folder, while it is open.
      const DeleteTreeRootScope projects(root + "用户文件");
      form->ShowModal();
      project_no = form->ProjectNo;
      import = form->LastImport;
    }
    // The number names one folder of the projects folder; anything else marks nothing.
    const std::string project_file = root + "用户文件\\" + project_no + "\\000.GC";
    if (platform::IsPlainName(project_no) && platform::FileExists(project_file))
      IniWriteString(project_file, "工程文件", "招标文件", "1");
    // The last write is done: the marks go (an error above leaves them).
    marked_until_flagged.Finish();
  });
  if (failure && import && import->imported) {
    import->imported = false;
    import->error = *failure;
  }
  return import;
}

bidform::ImportOutcome ImportControlPriceInto(const std::string& root_folder, const std::string& exchange_file,
                                              const std::string& project_folder) noexcept {
  bidform::ImportOutcome import;
  const std::optional<std::string> failure = Guarded([&] {
    WindowOfCall form;
    form->RootFolder = root_folder;
    form->host_is_v17 = true;
    import = form->ImportControlPriceHeadless(exchange_file, project_folder);
  });
  if (failure) {
    import.imported = false;
    import.error = *failure;
  }
  return import;
}

}  // namespace exports
