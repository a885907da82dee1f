#include "kdxml/host_session.h"

#include <array>
#include <filesystem>

#include "common/settings.h"
#include "exports/exports.h"
#include "platform/text.h"
#include "platform/ui_batch.h"

namespace kdxml_host {

namespace {

// The messages with which the system reports that a command ran to its end.
constexpr std::array<std::string_view, 6> kCompletionMessages{
    "转换完毕!", "导入完成！", "升级完成！", "组价完成!", "检测完成，未发现五统一问题!",
    "导入成功：\r\n请在V17软件中\r\n单位工程中重建取费设置正确的费率，\r\n重新接收除税信息价，\r\n并重新输入其他项目内容。"};

bool IsErrorMessage(const platform::ui::Prompt& prompt) {
  using platform::ui::Icon;
  if (prompt.icon == Icon::kError || prompt.icon == Icon::kWarning) return true;
  if (prompt.icon == Icon::kInformation) return false;
  for (std::string_view completion : kCompletionMessages) {
    if (prompt.text == completion) return false;
  }
  return true;
}

}  // namespace

HostUi::HostUi(platform::ui::Backend& user) : user_(&user), scope_(*this) {}

HostUi::~HostUi() = default;

void HostUi::Show(const platform::ui::Prompt& prompt) {
  if (IsErrorMessage(prompt)) error_shown_ = true;
  user_->Show(prompt);
}

platform::ui::Reply HostUi::Ask(const platform::ui::Prompt& prompt) {
  try {
    return user_->Ask(prompt);
  } catch (const platform::ui::UnansweredQuestion&) {
    error_shown_ = true;
    throw;
  }
}

void HostUi::ShowStatus(const platform::ui::StatusView& view) { user_->ShowStatus(view); }

void HostUi::CloseStatus(std::string_view window) { user_->CloseStatus(window); }

std::vector<std::string> HostUi::TakeClicks(std::string_view window) { return user_->TakeClicks(window); }

std::string RequireRoot(const HostOptions& options) {
  if (options.root.empty()) {
    throw CLI::ValidationError("--root", "no program folder: give --root DIR or set KDXML_ROOT");
  }
  std::string root = std::filesystem::absolute(options.root).lexically_normal().string();
  if (root.size() > 1 && root.ends_with('/')) root.pop_back();
  return root;
}

void LoadHostSettings(const std::string& root, std::string_view current_project) {
  SetHostExeFolder(root);
  KdXml_InitVar(0, platform::Utf8ToCp936(root).c_str());
  KdXml_RefreshVar("", "", platform::Utf8ToCp936(UserFilesDir).c_str(),
                   platform::Utf8ToCp936(current_project).c_str(), "", 0);
}

std::string HostRootArgument(const std::string& root) {
  std::string folder = root;
  if (!folder.ends_with('/')) folder += '/';
  return platform::Utf8ToCp936(folder);
}

}  // namespace kdxml_host
