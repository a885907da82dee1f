// What every window command of the host does around the system: the program folder declared and the
// settings loaded as a host loads them, and the UI backend installed that prints (and keeps, for
// --json) what the system shows. The command's exit status comes from its job's outcome, never from
// the messages shown.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kdxml/host_commands.h"
#include "platform/shared_folders/lock_notes.h"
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
// is kept, in order, for the JSON object; printed ones are made safe for the terminal first. A lock
// that a window or job of the system waits for, or is refused, is told as the host's own commands
// tell theirs ("kdxml: PATH is in use by ...; waiting", the refusal after "kdxml: ").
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
  // Called with every question the user's backend answered and its reply, before the system has it: the
  // host acts on an answer as it is given (it locks the project whose number was typed) and may turn
  // it into a cancel.
  void OnAnswer(std::function<void(const platform::ui::Prompt&, platform::ui::Reply&)> answered) {
    answered_ = std::move(answered);
  }

  void Show(const platform::ui::Prompt& prompt) override;
  platform::ui::Reply Ask(const platform::ui::Prompt& prompt) override;
  void ShowStatus(const platform::ui::StatusView& view) override;
  void CloseStatus(std::string_view window) override;
  std::vector<std::string> TakeClicks(std::string_view window) override;
  bool AskAgainAfterBadAction(std::string_view what) override { return user_->AskAgainAfterBadAction(what); }

 private:
  void Print(const platform::ui::Prompt& prompt);
  void PrintLine(std::string_view text, std::ostream& stream);

  platform::ui::Backend* user_;
  MessageOutput output_;
  platform::ui::BackendScope scope_;
  platform::LockNotesScope lock_notes_;
  bool question_unanswered_ = false;
  // The host's refusal of the question left unanswered, said once: the system's message that repeats
  // it as the error ending its command is not printed again.
  std::string unanswered_;
  std::function<void(const platform::ui::Prompt&, platform::ui::Reply&)> answered_;
  bool notices_are_results_ = false;
  std::vector<std::string> messages_;
  // Wait and progress windows of a command run in batch are drawn on stderr: stdout holds results only.
  platform::ui::StatusLine status_;
  std::vector<platform::ui::StatusView> last_status_;
};

// A refusal of the host before any window runs (no such project): "kdxml: " and the text on stderr;
// the exit status 1.
void RefuseCommand(HostOptions& options, std::string_view text);

// When `file`, a file the command reads (FILE, ARCHIVE, --tender), is no regular file this process can
// read (platform::CheckReadableFile): refuses with the reason ("kdxml: 无法读取文件“PATH”：文件不存在")
// and gives true. A command asks it first, before it judges its other arguments or asks anything.
bool RefuseUnreadableFile(HostOptions& options, std::string_view file);

// When `target`, where the command writes a file, is a folder: refuses ("kdxml: TARGET is a folder; OUT
// names the file to write") and gives true. --overwrite replaces a file, never a folder, so it is not
// offered.
bool RefuseFolderOutput(HostOptions& options, const std::filesystem::path& target);

// When `target` exists (a file, or a folder that is not empty) and --overwrite was not given: refuses
// ("kdxml: TARGET exists; --overwrite replaces it") and gives true.
bool RefuseExistingTarget(HostOptions& options, const std::filesystem::path& target, bool overwrite);

// The canonical form of a path: absolute, links resolved as far as it exists, no "." or "..", no
// trailing separator. Two spellings of one file or folder give one form.
std::filesystem::path CanonicalPath(const std::filesystem::path& path);
// Whether `inner` is `outer` or lies in it (both canonical).
bool Within(const std::filesystem::path& inner, const std::filesystem::path& outer);

// A path of the command line with the name the command gives it ("OUT", "--tender").
struct NamedPath {
  std::filesystem::path path;
  std::string name;
};

// When the command would write `output` over what it reads: `output` is one of `inputs` (the same
// file, also through a link or another spelling of its path), lies in an input folder, or an input lies
// in the output folder; refuses naming both, before anything is written, and gives true.
bool RefuseOutputThatIsInput(HostOptions& options, const NamedPath& output,
                             const std::vector<NamedPath>& inputs);

// When `folder` is a folder that is not empty and holds no project (no 000.GC), and so is no project
// that --overwrite may replace: refuses and gives true. With `overwrite` (given): "PATH holds no project
// (000.GC): --overwrite replaces a project only", then `takes` (what the command takes there) when
// given; without it: "PATH holds no project (000.GC) and is not empty: TAKES". The projects it holds are
// named when it holds some.
bool RefuseReplacingNoProject(HostOptions& options, const std::filesystem::path& folder, bool overwrite = true,
                              std::string_view takes = {});

// The program folder as an absolute path text. Throws CLI::ValidationError (a usage error) when
// neither --root nor KDXML_ROOT gives one, or when it names no host installation (only init-host makes
// one): nothing is written into a folder that is none. Throws platform::OpenRefused (exit status 1)
// when the way to it passes a link of another user, which is never followed.
std::string RequireRoot(const HostOptions& options);

// Declares the program folder as the host's executable folder and loads the settings as a host does
// (KdXml_InitVar, then KdXml_RefreshVar with its projects folder and current_project).
void LoadHostSettings(const std::string& root, std::string_view current_project = {});

// The program folder as Zj_Xml and Zj_XmlTb take it: ending with a separator, in code page 936.
std::string HostRootArgument(const std::string& root);

}  // namespace kdxml_host
