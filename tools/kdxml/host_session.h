// What every window command of the host does around the system: the program folder declared and the
// settings loaded as a host loads them, and the UI backend installed that prints (and keeps, for
// --json) what the system shows. The command's exit status comes from its job's outcome, never from
// the messages shown.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kdxml/host_commands.h"
#include "platform/ui.h"
#include "platform/ui_status_line.h"

namespace kdxml_host {

// Where the host puts the messages the system shows.
enum class MessageOutput {
  kBackend,  // the backend shows them (the console: a person at the terminal)
  kText,     // errors and warnings on stderr, the other messages (notices) on stderr with --verbose only
  kJson,     // as kText: the messages go into the JSON object as well
};

// Every text shown on the terminal during the run, in order: the system's messages (notices too, shown
// or not), the host's refusals and its notes, each as shown ("kdxml: ..." for the host's own). The
// --json objects carry them.
const std::vector<std::string>& ShownMessages();
void RecordShown(std::string text);

// Stands between the system and the backend that talks to the user (batch or console), installed for
// its lifetime. It only shows: the messages it passes on decide nothing, the command's exit status
// comes from the job's outcome. A question left unanswered is reported with the option that answers
// it, and a refusal that stops the command with the option that gives the other answer. Every message
// is kept, in order, for the JSON object; printed ones are made safe for the terminal first.
class HostUi : public platform::ui::Backend {
 public:
  explicit HostUi(platform::ui::Backend& user, MessageOutput output = MessageOutput::kText);
  ~HostUi() override;
  HostUi(const HostUi&) = delete;
  HostUi& operator=(const HostUi&) = delete;

  // True once the user's backend could not answer a question the system asked: the session broke off.
  bool QuestionLeftUnanswered() const { return question_unanswered_; }
  // The texts of the messages shown, the system's and the host's, in order.
  const std::vector<std::string>& messages() const { return messages_; }

  // A refusal of the host itself (a project that does not exist, a sheet the file has not): shown as
  // an error message is, after "kdxml: "; the command gives its exit status 1.
  void Refuse(std::string_view text);
  // From now on a plain message of the system (no error or warning icon) is the command's result and is
  // printed on stdout instead of stderr: five-point's "nothing found" stands where its report would.
  void PrintNoticesAsResults() { notices_are_results_ = true; }
  // The last view of a status window that was shown (a progress window's position), if any.
  const platform::ui::StatusView* LastStatus(std::string_view window) const;

  void Show(const platform::ui::Prompt& prompt) override;
  platform::ui::Reply Ask(const platform::ui::Prompt& prompt) override;
  void ShowStatus(const platform::ui::StatusView& view) override;
  void CloseStatus(std::string_view window) override;
  std::vector<std::string> TakeClicks(std::string_view window) override;

 private:
  void Print(const platform::ui::Prompt& prompt);
  void PrintLine(std::string_view text, std::ostream& stream);

  platform::ui::Backend* user_;
  MessageOutput output_;
  platform::ui::BackendScope scope_;
  bool question_unanswered_ = false;
  bool notices_are_results_ = false;
  std::vector<std::string> messages_;
  // Wait and progress windows of a command run in batch are drawn on stderr: stdout holds results only.
  platform::ui::StatusLine status_;
  std::vector<platform::ui::StatusView> last_status_;
};

// A refusal of the host before any window runs (no such project): "kdxml: " and the text on stderr;
// the exit status 1.
void RefuseCommand(HostOptions& options, std::string_view text);

// When `target` exists (a file, or a folder that is not empty) and --overwrite was not given: refuses
// ("kdxml: TARGET exists; --overwrite replaces it") and gives true.
bool RefuseExistingTarget(HostOptions& options, const std::filesystem::path& target, bool overwrite);

// The program folder as an absolute path text; throws CLI::ValidationError (a usage error) when
// neither --root nor KDXML_ROOT gives one.
std::string RequireRoot(const HostOptions& options);

// Declares the program folder as the host's executable folder and loads the settings as a host does
// (KdXml_InitVar, then KdXml_RefreshVar with its projects folder and current_project).
void LoadHostSettings(const std::string& root, std::string_view current_project = {});

// The program folder as Zj_Xml and Zj_XmlTb take it: ending with a separator, in code page 936.
std::string HostRootArgument(const std::string& root);

}  // namespace kdxml_host
