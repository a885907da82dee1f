#include "exports/exports.h"

#include <exception>
#include <memory>
#include <string>

#include "bidform/bid_window.h"
#include "common/files.h"
#include "common/import_marker.h"
#include "common/ini.h"
#include "common/settings.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace {

std::string FromHost(const char* text) {
  return text == nullptr ? std::string() : platform::Cp936ToUtf8(text);
}

// Runs the body of an export: whatever it throws is shown to the user and goes no further.
template <class Body>
void Guarded(Body&& body) noexcept {
  try {
    try {
      body();
    } catch (const std::exception& e) {
      platform::ui::ShowMessage(e.what());
    } catch (...) {
      platform::ui::ShowMessage("未知错误");
    }
  } catch (...) {
    // Even the message could not be shown; the host must still get its result.
  }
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
  Guarded([&] {
    ApplicationHandle = host_window;
    // The project the window imports stays marked until its key 招标文件 below is written too.
    HoldImportMarks marked_until_flagged;
    const std::string root = FromHost(root_folder);
    std::string project_no;
    {
      WindowOfCall form;
      form->RootFolder = root;
      form->HostIsV17 = host_version == 17 ? 1 : 0;
      form->Top = top;
      form->Left = left;
      // The window's import may delete a half-built project of its projects folder, while it is open.
      const DeleteTreeRootScope projects(root + "用户文件");
      form->ShowModal();
      project_no = form->ProjectNo;
    }
    // The number names one folder of the projects folder; anything else marks nothing.
    if (!platform::IsPlainName(project_no)) return;
    const std::string project_file = root + "用户文件\\" + project_no + "\\000.GC";
    if (platform::FileExists(project_file)) IniWriteString(project_file, "工程文件", "招标文件", "1");
  });
  return 1;
}

std::int32_t Zj_XmlTb(std::int32_t, const char* root_folder, const char* exchange_file,
                      const char* project_folder) {
  Guarded([&] {
    WindowOfCall form;
    form->RootFolder = FromHost(root_folder);
    form->HostIsV17 = 1;
    form->ImportControlPriceHeadless(FromHost(exchange_file), FromHost(project_folder));
  });
  return 1;
}

}  // extern "C"
