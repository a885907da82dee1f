/*
 * Puts the program's questions and notices to the user through an exchangeable backend. The calls
 * for messages, boxes, inputs, files and folders fill a Prompt, pass it to the current backend
 * between an opening and a closing activation notice, and reduce the Reply to an answer the prompt
 * allows. The installed backend and the observer are process-wide statics without a lock. Where no
 * backend is installed, the default one prints messages to standard output and refuses whatever
 * needs an answer.
 */
#include "platform/ui.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "platform/shared_folders/paths.h"
#include "platform/text.h"
#include "platform/ui_status_line.h"

namespace platform::ui {

namespace {

// Returned by reference so that BackendScope can replace the pointer itself; null means that the
// fallback in CurrentBackend serves.
Backend*& InstalledBackend() {
  static Backend* installed = nullptr;
  return installed;
}

std::function<void(bool)>& ActivationObserver() {
  static std::function<void(bool)> observer;
  return observer;
}

// Brackets a prompt with the activation notices.
class ActivationScope {
 public:
  ActivationScope() { NotifyActivation(true); }
  // Sent from the destructor, so the closing notice follows the opening one even when the backend
  // throws.
  ~ActivationScope() { NotifyActivation(false); }
  ActivationScope(const ActivationScope&) = delete;
  ActivationScope& operator=(const ActivationScope&) = delete;
};

Reply AskBackend(const Prompt& prompt) {
  ActivationScope activation;
  return CurrentBackend().Ask(prompt);
}

void ShowOnBackend(const Prompt& prompt) {
  ActivationScope activation;
  CurrentBackend().Show(prompt);
}

// The title serves as both caption and text, so Describe writes it once, and an empty title lets
// Describe fall back on the filter's descriptions.
std::optional<FileChoice> AskFile(PromptKind kind, const FileDialog& dialog) {
  Prompt prompt;
  prompt.kind = kind;
  prompt.caption = dialog.title;
  prompt.text = dialog.title;
  prompt.value = dialog.file_name;
  prompt.file = dialog;
  const Reply reply = AskBackend(prompt);
  const std::string name = CompleteFileName(reply.value, dialog.default_ext);
  // An accepted reply whose name is blank after trimming counts as cancelled, so a caller never
  // receives an empty name.
  if (!reply.accepted || name.empty()) return std::nullopt;
  return FileChoice{name, reply.filter_index};
}

}  // namespace

std::string CompleteFileName(std::string_view typed, std::string_view default_ext) {
  std::string path = Trim(typed);
  if (default_ext.empty() || path.empty()) return path;
  const auto slash = path.find_last_of("/\\");
  // Only a point after the last separator counts as an extension: with "txt", "v1.2/report"
  // becomes "v1.2/report.txt", while "report.dat" and "report." stay as typed.
  const auto name_start = slash == std::string::npos ? 0 : slash + 1;
  if (path.find('.', name_start) != std::string::npos) return path;
  return path + "." + std::string(default_ext);
}

std::string_view KindName(PromptKind kind) {
  switch (kind) {
    case PromptKind::kMessage:
      return "message";
    case PromptKind::kQuestion:
      return "question";
    case PromptKind::kInput:
      return "input";
    case PromptKind::kOpenFile:
      return "open";
    case PromptKind::kSaveFile:
      return "save";
    case PromptKind::kFolder:
      return "folder";
    case PromptKind::kForm:
      return "form";
  }
  return "?";
}

namespace {

// A file dialog without a title is named by what its filter offers: the descriptions of its filter's
// pairs ("投标文件或控制价文件(*.GXTB)|招标文件(*.GXZB)"), the patterns left out.
std::string FilterDescriptions(std::string_view filter) {
  std::string names;
  std::size_t part = 0;
  // Even parts are descriptions and odd ones patterns: "A|*.a|B|*.b" gives "A|B". Without a
  // further bar, `bar` is the filter's size and `start` moves one past it, which ends the loop.
  for (std::size_t start = 0; start <= filter.size(); ++part) {
    const std::size_t bar = std::min(filter.find('|', start), filter.size());
    if (part % 2 == 0 && bar > start)
      names += (names.empty() ? "" : "|") + std::string(filter.substr(start, bar - start));
    start = bar + 1;
  }
  return names;
}

}  // namespace

// A question with text "Delete?" and caption "Confirm" gives "question Delete? [Confirm]"; a
// caption that is empty or equal to the text is left out.
std::string Describe(const Prompt& prompt) {
  std::string out(KindName(prompt.kind));
  out += ' ';
  const bool file_dialog = prompt.kind == PromptKind::kOpenFile || prompt.kind == PromptKind::kSaveFile;
  out += file_dialog && prompt.text.empty() ? FilterDescriptions(prompt.file.filter) : prompt.text;
  if (!prompt.caption.empty() && prompt.caption != prompt.text) {
    out += " [";
    out += prompt.caption;
    out += ']';
  }
  return out;
}

Reply Refusal(const Prompt& prompt) {
  Reply reply;
  reply.accepted = false;
  // A yes/no box has no cancel button, so its refusal is No; other prompts get Cancel.
  reply.answer = prompt.kind == PromptKind::kQuestion && prompt.buttons == Buttons::kYesNo ? Answer::kNo
                                                                                           : Answer::kCancel;
  return reply;
}

void TakeFilterIndex(std::string& text, int& filter_index) {
  // The last '#' decides: "a#1#2" leaves "a#1" with index 2. Unless digits alone follow it, as in
  // "a#b", both arguments keep their values.
  const std::size_t hash = text.rfind('#');
  if (hash == std::string::npos || hash + 1 == text.size() ||
      text.find_first_not_of("0123456789", hash + 1) != std::string::npos)
    return;
  filter_index = std::stoi(text.substr(hash + 1));
  text.erase(hash);
}

void SetActivationObserver(std::function<void(bool opening)> observer) {
  ActivationObserver() = std::move(observer);
}

void NotifyActivation(bool opening) {
  // The test is needed because calling an empty std::function throws.
  if (ActivationObserver()) ActivationObserver()(opening);
}

// Looked up anew for each prompt, so a backend installed or removed between two prompts takes
// effect at the next one.
Backend& CurrentBackend() {
  static DefaultBackend fallback;
  Backend* installed = InstalledBackend();
  return installed != nullptr ? *installed : fallback;
}

// Only the address is kept, so the backend must outlive the scope. Scopes may nest but must end in
// reverse order, since each puts back the pointer it found.
BackendScope::BackendScope(Backend& backend) : previous_(InstalledBackend()) {
  InstalledBackend() = &backend;
}

BackendScope::~BackendScope() { InstalledBackend() = previous_; }

void ShowMessage(std::string_view text) {
  Prompt prompt;
  prompt.kind = PromptKind::kMessage;
  prompt.text = std::string(text);
  ShowOnBackend(prompt);
}

Answer MessageBox(std::string_view text, std::string_view caption, Icon icon, Buttons buttons) {
  Prompt prompt;
  prompt.kind = PromptKind::kQuestion;
  prompt.text = std::string(text);
  prompt.caption = std::string(caption);
  prompt.icon = icon;
  prompt.buttons = buttons;
  // A box with OK alone leaves nothing to choose, so it is shown rather than asked and works on a
  // backend that refuses questions.
  if (buttons == Buttons::kOk) {
    ShowOnBackend(prompt);
    return Answer::kOk;
  }
  const Reply reply = AskBackend(prompt);
  // A backend may only press a button the box has.
  switch (buttons) {
    case Buttons::kOkCancel:
      return reply.answer == Answer::kOk ? Answer::kOk : Answer::kCancel;
    case Buttons::kYesNo:
      // Anything but Yes counts as No here, a Cancel included.
      return reply.answer == Answer::kYes ? Answer::kYes : Answer::kNo;
    case Buttons::kYesNoCancel:
      // This box has no OK button, so an OK is taken as Cancel, not as consent.
      return reply.answer == Answer::kOk ? Answer::kCancel : reply.answer;
    case Buttons::kOk:
      break;
  }
  return Answer::kOk;
}

std::optional<std::string> InputBox(std::string_view caption, std::string_view prompt_text,
                                    std::string_view initial) {
  Prompt prompt;
  prompt.kind = PromptKind::kInput;
  prompt.caption = std::string(caption);
  prompt.text = std::string(prompt_text);
  prompt.value = std::string(initial);
  const Reply reply = AskBackend(prompt);
  // An accepted empty text comes back as "", distinct from the nullopt of a cancelled box.
  if (!reply.accepted) return std::nullopt;
  return reply.value;
}

std::optional<FileChoice> OpenFile(const FileDialog& dialog) {
  return AskFile(PromptKind::kOpenFile, dialog);
}

std::optional<FileChoice> SaveFile(const FileDialog& dialog) {
  return AskFile(PromptKind::kSaveFile, dialog);
}

std::optional<std::string> SelectFolder(std::string_view prompt_text, std::string_view initial,
                                        FolderPredicate acceptable) {
  Prompt prompt;
  prompt.kind = PromptKind::kFolder;
  prompt.text = std::string(prompt_text);
  prompt.value = std::string(initial);
  prompt.acceptable = acceptable;
  const Reply reply = AskBackend(prompt);
  if (!reply.accepted || reply.value.empty()) return std::nullopt;
  // OK is disabled on a folder the predicate refuses: such an answer cannot have been confirmed.
  if (acceptable && !acceptable(reply.value)) return std::nullopt;
  return reply.value;
}

// ---------------------------------------------------------------------------------------------------

namespace {

// One line shared by all DefaultBackend objects, so that Show clears what ShowStatus drew,
// whichever object drew it.
StatusLine& DefaultStatusLine() {
  static StatusLine line(std::cout, StatusStyleFor(std::cout));
  return line;
}

}  // namespace

void DefaultBackend::Show(const Prompt& prompt) {
  // Must come before the output, or the message would run into a status line still standing on the
  // terminal.
  DefaultStatusLine().Clear();
  if (!prompt.caption.empty()) std::cout << prompt.caption << ": ";
  std::cout << prompt.text << std::endl;
}

// Refuses at once without printing or waiting for input: InputBox then gives nullopt and a yes/no
// box No.
Reply DefaultBackend::Ask(const Prompt& prompt) { return Refusal(prompt); }

void DefaultBackend::ShowStatus(const StatusView& view) { DefaultStatusLine().Show(view); }

void DefaultBackend::CloseStatus(std::string_view window) { DefaultStatusLine().Close(window); }

std::vector<std::string> DefaultBackend::TakeClicks(std::string_view) { return {}; }

}  // namespace platform::ui
