#include "kdxml/host_session.h"

#include <array>
#include <filesystem>
#include <iostream>

#include "common/settings.h"
#include "exports/exports.h"
#include "kdxml/host_hints.h"
#include "platform/paths.h"
#include "kdxml/terminal_text.h"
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

HostUi::HostUi(platform::ui::Backend& user, MessageOutput output)
    : user_(&user), output_(output), scope_(*this) {}

HostUi::~HostUi() = default;

void HostUi::Print(std::string_view text, bool error) {
  messages_.emplace_back(text);
  if (error) error_shown_ = true;
  if (error) {
    std::cout.flush();  // what was printed before the error stays before it where both go to one file
    std::cerr << TerminalText(text) << std::endl;
  } else if (output_ == MessageOutput::kText) {
    std::cout << TerminalText(text) << std::endl;
  }
}

void HostUi::Refuse(std::string_view text) {
  if (output_ == MessageOutput::kBackend) {
    platform::ui::Prompt prompt;
    prompt.text = text;
    prompt.icon = platform::ui::Icon::kError;
    Show(prompt);
    return;
  }
  Print(text, true);
}

void HostUi::Show(const platform::ui::Prompt& prompt) {
  if (output_ != MessageOutput::kBackend) {
    Print(prompt.text, IsErrorMessage(prompt));
    return;
  }
  messages_.push_back(prompt.text);
  if (IsErrorMessage(prompt)) error_shown_ = true;
  user_->Show(prompt);
}

platform::ui::Reply HostUi::Ask(const platform::ui::Prompt& prompt) {
  platform::ui::Reply reply;
  try {
    reply = user_->Ask(prompt);
  } catch (const platform::ui::UnansweredQuestion& unanswered) {
    error_shown_ = true;
    const std::string_view option = OptionAnswering(prompt);
    if (option.empty()) throw;
    throw platform::ui::UnansweredQuestion(std::string(unanswered.what()) + "; " + std::string(option) +
                                           " answers it");
  }
  NoteRefusal(prompt, reply);
  return reply;
}

void HostUi::ShowStatus(const platform::ui::StatusView& view) { user_->ShowStatus(view); }

void HostUi::CloseStatus(std::string_view window) { user_->CloseStatus(window); }

std::vector<std::string> HostUi::TakeClicks(std::string_view window) { return user_->TakeClicks(window); }

void RefuseCommand(HostOptions& options, std::string_view text) {
  std::cout.flush();
  std::cerr << TerminalText(text) << std::endl;
  options.exit_code = 1;
}

std::string RequireRoot(const HostOptions& options) {
  if (options.root.empty()) {
    throw CLI::ValidationError("--root", "no program folder: give --root DIR or set KDXML_ROOT");
  }
  std::string root = std::filesystem::absolute(options.root).lexically_normal().string();
  if (root.size() > 1 && root.ends_with('/')) root.pop_back();
  // Only init-host makes a program folder: one that does not exist (a mistyped --root) is refused, as a
  // usage error, before anything is made in it.
  std::error_code error;
  if (!std::filesystem::is_directory(root, error))
    throw CLI::ValidationError("--root", "no program folder at " + root + " (init-host makes one)");
  return root;
}

void LoadHostSettings(const std::string& root, std::string_view current_project) {
  SetHostExeFolder(root);
  KdXml_InitVar(0, platform::Utf8ToCp936(root).c_str());
  KdXml_RefreshVar("", "", platform::Utf8ToCp936(UserFilesDir).c_str(),
                   platform::Utf8ToCp936(current_project).c_str(), "", 0);
}

std::set<std::string> ProjectFolderNames() {
  std::set<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(platform::ResolvePath(UserFilesDir), ec), end; !ec && it != end;
       it.increment(ec))
    if (it->is_directory()) names.insert(platform::PathText(it->path().filename()));
  return names;
}

std::string ImportedProject(const std::string& number, const std::set<std::string>& before) {
  if (!number.empty()) return number;
  for (const std::string& folder : ProjectFolderNames())
    if (!before.count(folder)) return folder;
  return {};
}

std::string HostRootArgument(const std::string& root) {
  std::string folder = root;
  if (!folder.ends_with('/')) folder += '/';
  return platform::Utf8ToCp936(folder);
}

}  // namespace kdxml_host
