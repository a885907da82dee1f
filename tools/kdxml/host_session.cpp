#include "kdxml/host_session.h"

#include <array>
#include <filesystem>
#include <iostream>
#include <optional>

#include "common/settings.h"
#include "exports/exports.h"
#include "hostgen/install/host_install.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_project.h"
#include "kdxml/terminal_text.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/readable_file.h"
#include "platform/text.h"
#include "platform/ui_batch.h"

namespace kdxml_host {

namespace {

// The bare notices with which the system reports that a command ran to its end: shown on stderr only
// with --verbose, as they are no result. They decide nothing: the exit status comes from the job's
// outcome. A notice that tells more than "done" (what the user must redo after an archive import, a
// five-point check that found nothing) is information and always shown.
constexpr std::array<std::string_view, 4> kCompletionMessages{"转换完毕!", "导入完成！", "升级完成！", "组价完成!"};

bool IsCompletionMessage(std::string_view text) {
  for (std::string_view completion : kCompletionMessages) {
    if (text == completion) return true;
  }
  return false;
}

std::vector<std::string>& ShownLog() {
  static std::vector<std::string> shown;
  return shown;
}

// An open dialog completes a name typed without an extension with its default one, whether or not a
// file has that name: when none has, the note names the path as typed beside the one the system opens.
void NoteCompletedName(const platform::ui::Prompt& prompt, const platform::ui::Reply& reply) {
  if (prompt.kind != platform::ui::PromptKind::kOpenFile || !reply.accepted) return;
  const std::string& typed = reply.value;
  const std::string completed = platform::ui::CompleteFileName(typed, prompt.file.default_ext);
  if (completed.empty() || completed == platform::Trim(typed) || platform::FileExists(completed)) return;
  Note(TerminalText("the open dialog completes “" + typed + "” as typed without an extension to “" + completed +
                    "”, which is not there"));
}

// How the question of a prompt reads to the user: a window's title, else the text it asks.
std::string QuestionText(const platform::ui::Prompt& prompt) {
  if (prompt.kind == platform::ui::PromptKind::kForm || prompt.text.empty())
    return prompt.caption.empty() ? prompt.text : prompt.caption;
  return prompt.text;
}

}  // namespace

const std::vector<std::string>& ShownMessages() { return ShownLog(); }

void RecordShown(std::string text) { ShownLog().push_back(std::move(text)); }

HostUi::HostUi(platform::ui::Backend& user, MessageOutput output)
    : user_(&user),
      output_(output),
      scope_(*this),
      lock_notes_({[](const std::filesystem::path& path, std::string_view holders) { NoteWaiting(path)(holders); },
                   [this](std::string_view refusal) { Refuse(refusal); }}),
      status_(std::cerr, output == MessageOutput::kBackend ? platform::ui::StatusStyle::kNone
                                                           : platform::ui::StatusStyleFor(std::cerr)) {}

HostUi::~HostUi() = default;

void HostUi::Print(const platform::ui::Prompt& prompt) {
  messages_.push_back(prompt.text);
  RecordShown(prompt.text);
  const bool plain = prompt.icon != platform::ui::Icon::kError && prompt.icon != platform::ui::Icon::kWarning;
  if (plain && notices_are_results_) return PrintLine(prompt.text, std::cout);
  // The system's bare "done" is no result: it shows, on stderr, only when asked for. Every other
  // message (an error, or information such as the items an export left out) goes to stderr always.
  if (plain && IsCompletionMessage(prompt.text) && !platform::ui::VerboseStatus()) return;
  PrintLine(prompt.text, std::cerr);
}

void HostUi::PrintLine(std::string_view text, std::ostream& stream) {
  status_.Clear();
  std::cout.flush();  // what was printed before stays before it where both go to one file
  stream << TerminalText(text) << std::endl;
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
  messages_.push_back(refusal);
  RecordShown(refusal);
  PrintLine(refusal, std::cerr);
}

const platform::ui::StatusView* HostUi::LastStatus(std::string_view window) const {
  for (const platform::ui::StatusView& view : last_status_)
    if (view.window == window) return &view;
  return nullptr;
}

void HostUi::Show(const platform::ui::Prompt& prompt) {
  // The system ending its command on the question left unanswered: the host has said it already.
  if (!unanswered_.empty() && prompt.text.find(unanswered_) != std::string::npos) return;
  if (output_ != MessageOutput::kBackend) {
    Print(prompt);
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
    // Refused as the host refuses: the question as the user knows it and the option that answers it.
    const std::string refusal =
        "the question “" + QuestionText(prompt) + "” needs an answer: " + std::string(option) + " gives it";
    Refuse(refusal);
    unanswered_ = refusal;
    throw platform::ui::UnansweredQuestion(refusal);
  }
  if (answered_) answered_(prompt, reply);
  NoteRefusal(prompt, reply);
  NoteCompletedName(prompt, reply);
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

bool RefuseUnreadableFile(HostOptions& options, std::string_view file) {
  const platform::FileCheck readable = platform::CheckReadableFile(file);
  if (readable) return false;
  RefuseCommand(options, readable.message);
  return true;
}

bool RefuseFolderOutput(HostOptions& options, const std::filesystem::path& target) {
  if (!platform::DirectoryExists(platform::PathText(target))) return false;
  RefuseCommand(options, platform::PathText(target) + " is a folder; OUT names the file to write");
  return true;
}

bool RefuseExistingTarget(HostOptions& options, const std::filesystem::path& target, bool overwrite) {
  std::error_code error;
  if (overwrite || !std::filesystem::exists(target, error)) return false;
  if (std::filesystem::is_directory(target, error) && std::filesystem::is_empty(target, error) && !error) return false;
  RefuseCommand(options, platform::PathText(target) + " exists; --overwrite replaces it");
  return true;
}

std::filesystem::path CanonicalPath(const std::filesystem::path& path) {
  // Walked by the opener (a link followed by its rule), never resolved by the kernel by its whole path.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  std::optional<platform::RefusedLink> refused;
  std::filesystem::path canonical =
      platform::WalkedPath(absolute, refused).value_or(absolute).lexically_normal();
  while (canonical.has_relative_path() && !canonical.has_filename()) canonical = canonical.parent_path();
  return canonical;
}

bool Within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto at = inner.begin();
  for (const auto& part : outer) {
    if (at == inner.end() || *at != part) return false;
    ++at;
  }
  return true;
}

bool RefuseOutputThatIsInput(HostOptions& options, const NamedPath& output,
                             const std::vector<NamedPath>& inputs) {
  // The paths as the system opens them: a name matched without regard to ASCII case is the same file.
  const auto opened = [](const std::filesystem::path& path) {
    return platform::ResolvePath(platform::PathText(path));
  };
  const std::filesystem::path written = CanonicalPath(opened(output.path));
  const std::string output_text = output.name + " " + platform::PathText(output.path);
  for (const NamedPath& input : inputs) {
    if (input.path.empty()) continue;
    const std::filesystem::path read = CanonicalPath(opened(input.path));
    const std::string input_text = input.name + " " + platform::PathText(input.path);
    std::error_code error;
    const bool same =
        read == written || std::filesystem::equivalent(opened(output.path), opened(input.path), error);
    std::string refusal;
    if (same)
      refusal = output_text + " is the same file as " + input_text + ", which the command reads";
    else if (Within(written, read))
      refusal = output_text + " lies in " + input_text + ", which the command reads";
    else if (Within(read, written))
      refusal = input_text + ", which the command reads, lies in " + output_text;
    if (refusal.empty()) continue;
    RefuseCommand(options, refusal + "; nothing was written");
    return true;
  }
  return false;
}

bool RefuseReplacingNoProject(HostOptions& options, const std::filesystem::path& folder, bool overwrite,
                              std::string_view takes) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_directory(folder, error) || fs::is_empty(folder, error) || error) return false;
  if (platform::FileExists(platform::PathText(folder / "000.GC"))) return false;
  std::set<std::string> held;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (platform::FileExists(platform::PathText(it->path() / "000.GC")))
      held.insert(platform::PathText(it->path().filename()));
  std::string projects;
  for (const std::string& project : held) projects += (projects.empty() ? "" : ", ") + project;
  const std::string holds = projects.empty() ? " holds no project (000.GC)"
                                             : " holds the projects " + projects + ", no project of its own (000.GC)";
  // --overwrite is named only where it was given: without it, what the command takes is the way on.
  if (!overwrite)
    RefuseCommand(options, platform::PathText(folder) + holds + " and is not empty: " + std::string(takes));
  else
    RefuseCommand(options, platform::PathText(folder) + holds + ": --overwrite replaces a project only" +
                               (takes.empty() ? "" : "; " + std::string(takes)));
  return true;
}

std::string RequireRoot(const HostOptions& options) {
  if (options.root.empty()) {
    throw CLI::ValidationError("--root", "no program folder: give --root DIR or set KDXML_ROOT");
  }
  const std::string root = platform::PathText(ProgramFolder(options));
  // Another user's link on the way to the program folder is never followed: every command refuses it
  // alike, here, once, before it reads anything there.
  if (const std::optional<platform::RefusedLink> link = platform::FirstRefusedLink(root))
    throw platform::OpenRefused("--root " + root + ": " + link->Refusal() +
                                "; --root may name the folder the link leads to itself");
  // Only init-host makes a program folder: one that does not exist (a mistyped --root) is refused, as a
  // usage error, before anything is made in it.
  std::error_code error;
  if (std::filesystem::exists(root, error) && !std::filesystem::is_directory(root, error))
    throw CLI::ValidationError("--root", root + " is a file, not a program folder (init-host makes one in a "
                                                "missing or empty folder)");
  if (!std::filesystem::is_directory(root, error))
    throw CLI::ValidationError("--root", "no program folder at " + root + " (init-host makes one)");
  // A folder that holds no installation is not written into: the settings would make the host's
  // folders in it.
  if (!hostgen::IsHostInstallation(root))
    throw CLI::ValidationError("--root", root +
                                             " holds no host installation (no INIT.INI); `kdxml --root DIR "
                                             "init-host` makes one in a missing or empty folder DIR");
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
