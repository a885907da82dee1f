#include "kdxml/host_session.h"

#include <array>
#include <filesystem>
#include <iostream>

#include "common/settings.h"
#include "exports/exports.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_project.h"
#include "platform/paths.h"
#include "kdxml/terminal_text.h"
#include "platform/text.h"
#include "platform/ui_batch.h"

namespace kdxml_host {

namespace {

// The messages with which the system reports that a command ran to its end: shown on stderr only with
// --verbose, as they are no result. They decide nothing: the exit status comes from the job's outcome.
constexpr std::array<std::string_view, 6> kCompletionMessages{
    "转换完毕!", "导入完成！", "升级完成！", "组价完成!", "检测完成，未发现五统一问题!",
    "导入成功：\r\n请在V17软件中\r\n单位工程中重建取费设置正确的费率，\r\n重新接收除税信息价，\r\n并重新输入其他项目内容。"};

bool IsCompletionMessage(std::string_view text) {
  for (std::string_view completion : kCompletionMessages) {
    if (text == completion) return true;
  }
  return false;
}

// A completion notice is hidden without --verbose; one shown with an error or warning icon never is.
bool IsQuietNotice(const platform::ui::Prompt& prompt) {
  using platform::ui::Icon;
  return prompt.icon != Icon::kError && prompt.icon != Icon::kWarning && IsCompletionMessage(prompt.text);
}

std::vector<std::string>& ShownLog() {
  static std::vector<std::string> shown;
  return shown;
}

}  // namespace

const std::vector<std::string>& ShownMessages() { return ShownLog(); }

void RecordShown(std::string text) { ShownLog().push_back(std::move(text)); }

HostUi::HostUi(platform::ui::Backend& user, MessageOutput output)
    : user_(&user),
      output_(output),
      scope_(*this),
      status_(std::cerr, output == MessageOutput::kBackend ? platform::ui::StatusStyle::kNone
                                                           : platform::ui::StatusStyleFor(std::cerr)) {}

HostUi::~HostUi() = default;

void HostUi::Print(std::string_view text, bool quiet_notice) {
  messages_.emplace_back(text);
  RecordShown(std::string(text));
  // The system's "done" is no result: it shows, on stderr, only when asked for. Every other message
  // (an error, or information such as the items an export left out) goes to stderr always.
  if (quiet_notice && !platform::ui::VerboseStatus()) return;
  status_.Clear();
  std::cout.flush();  // what was printed before stays before it where both go to one file
  std::cerr << TerminalText(text) << std::endl;
}

void HostUi::Refuse(std::string_view text) {
  const std::string refusal = "kdxml: " + std::string(text);
  if (output_ == MessageOutput::kBackend) {
    platform::ui::Prompt prompt;
    prompt.text = refusal;
    prompt.icon = platform::ui::Icon::kError;
    Show(prompt);
    return;
  }
  Print(refusal, false);
}

const platform::ui::StatusView* HostUi::LastStatus(std::string_view window) const {
  for (const platform::ui::StatusView& view : last_status_)
    if (view.window == window) return &view;
  return nullptr;
}

void HostUi::Show(const platform::ui::Prompt& prompt) {
  if (output_ != MessageOutput::kBackend) {
    Print(prompt.text, IsQuietNotice(prompt));
    return;
  }
  messages_.push_back(prompt.text);
  RecordShown(prompt.text);
  user_->Show(prompt);
}

platform::ui::Reply HostUi::Ask(const platform::ui::Prompt& prompt) {
  status_.Clear();
  platform::ui::Reply reply;
  try {
    reply = user_->Ask(prompt);
  } catch (const platform::ui::UnansweredQuestion& unanswered) {
    question_unanswered_ = true;
    const std::string_view option = OptionAnswering(prompt);
    if (option.empty()) throw;
    throw platform::ui::UnansweredQuestion(std::string(unanswered.what()) + "; " + std::string(option) +
                                           " answers it");
  }
  NoteRefusal(prompt, reply);
  return reply;
}

void HostUi::ShowStatus(const platform::ui::StatusView& view) {
  bool known = false;
  for (platform::ui::StatusView& last : last_status_) {
    if (last.window != view.window) continue;
    last = view;
    known = true;
  }
  if (!known) last_status_.push_back(view);
  if (output_ == MessageOutput::kBackend) return user_->ShowStatus(view);
  status_.Show(view);
}

void HostUi::CloseStatus(std::string_view window) {
  if (output_ == MessageOutput::kBackend) return user_->CloseStatus(window);
  status_.Close(window);
}

std::vector<std::string> HostUi::TakeClicks(std::string_view window) { return user_->TakeClicks(window); }

void RefuseCommand(HostOptions& options, std::string_view text) {
  const std::string refusal = "kdxml: " + std::string(text);
  RecordShown(refusal);
  std::cout.flush();
  std::cerr << TerminalText(refusal) << std::endl;
  options.exit_code = 1;
}

bool RefuseExistingTarget(HostOptions& options, const std::filesystem::path& target, bool overwrite) {
  std::error_code error;
  if (overwrite || !std::filesystem::exists(target, error)) return false;
  if (std::filesystem::is_directory(target, error) && std::filesystem::is_empty(target, error) && !error) return false;
  RefuseCommand(options, platform::PathText(target) + " exists; --overwrite replaces it");
  return true;
}

std::string RequireRoot(const HostOptions& options) {
  if (options.root.empty()) {
    throw CLI::ValidationError("--root", "no program folder: give --root DIR or set KDXML_ROOT");
  }
  const std::string root = platform::PathText(ProgramFolder(options));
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

std::string HostRootArgument(const std::string& root) {
  std::string folder = root;
  if (!folder.ends_with('/')) folder += '/';
  return platform::Utf8ToCp936(folder);
}

}  // namespace kdxml_host
