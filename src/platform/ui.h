// Everything that tells or asks the user goes through here. The backend behind it is replaceable:
// the tests script it (ui_scripted.h), the command-line host answers from its options (ui_batch.h) or
// asks on the terminal (ui_console.h).
//
// The backend is process-wide. When none is installed, the default one prints messages to stdout and
// answers every question with "no"/"cancel": a question nobody can answer is never taken as consent.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

// ---------------------------------------------------------------------------------------------------
// The calls the system makes.

enum class Icon { kNone, kInformation, kWarning, kError, kQuestion };
enum class Buttons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class Answer { kOk, kCancel, kYes, kNo };

// A plain message ("转换完毕!", "打开库出错").
void ShowMessage(std::string_view text);

// A message box with a caption, an icon and buttons; returns the button pressed. A box with only an
// OK button is a message and always returns kOk; closing any other box counts as kCancel (kNo for
// Yes/No boxes, which have no cancel button).
Answer MessageBox(std::string_view text, std::string_view caption, Icon icon = Icon::kNone,
                  Buttons buttons = Buttons::kOk);

// An input box: the prompt, the value shown in the field. The text typed when confirmed, nullopt when
// cancelled.
std::optional<std::string> InputBox(std::string_view caption, std::string_view prompt,
                                    std::string_view initial = {});

// Open and save dialogs. `filter` is "description|pattern|description|pattern..." ("备案文件_国际(*.XML)|
// *.XML"); `filter_index` is 1-based as in the filter. A chosen name without an extension gets
// `default_ext` (without a dot) appended, in both dialogs and whether or not the file it then names
// exists (CompleteFileName).
struct FileDialog {
  std::string title;
  std::string filter;
  int filter_index = 1;
  std::string default_ext;
  std::string initial_dir;
  std::string file_name;  // the name proposed in the dialog
};
struct FileChoice {
  std::string path;
  int filter_index = 1;  // the filter in force when the user confirmed
};
// nullopt when cancelled or when the name is empty or blanks only; else the name CompleteFileName
// gives. The open dialog does not check that the file exists: callers do.
std::optional<FileChoice> OpenFile(const FileDialog& dialog);
std::optional<FileChoice> SaveFile(const FileDialog& dialog);
// The name a file dialog gives for the name typed: the blanks around it removed first (blanks only
// give the empty name), then "." and `default_ext` added when its last component has no extension
// (and both are not empty).
std::string CompleteFileName(std::string_view typed, std::string_view default_ext);

// The folder picker. OK is enabled only while `acceptable` (when given) holds for the folder in view,
// so a returned folder always satisfies it. nullopt when cancelled.
using FolderPredicate = std::function<bool(const std::string& folder)>;
std::optional<std::string> SelectFolder(std::string_view prompt, std::string_view initial,
                                        FolderPredicate acceptable = {});

// ---------------------------------------------------------------------------------------------------
// The backend.

enum class PromptKind { kMessage, kQuestion, kInput, kOpenFile, kSaveFile, kFolder, kForm };

// "message", "question", ... as used in transcripts, batch answers and errors.
std::string_view KindName(PromptKind kind);

// One thing shown to or asked of the user.
struct Prompt {
  PromptKind kind = PromptKind::kMessage;
  std::string caption;
  // Message or question text, input prompt, dialog title or folder prompt; for a form its class name.
  std::string text;
  Icon icon = Icon::kNone;
  Buttons buttons = Buttons::kOk;
  // Input: the value in the field; file dialogs: the proposed name; folder: the initial folder.
  std::string value;
  std::vector<std::string> history;  // input: earlier entries offered in the drop-down
  FileDialog file;                   // file dialogs
  FolderPredicate acceptable;        // folder picker
  // Forms: the visible and enabled components that can be clicked, and the editable fields with their
  // current texts ("Edit1=abc").
  std::vector<std::string> buttons_in_view;
  std::vector<std::string> button_captions;  // the caption of each of buttons_in_view ("" for none)
  std::vector<std::string> fields_in_view;
  // Forms: the captions of the visible labels, as they stand (a count a run has just written).
  std::vector<std::string> texts_in_view;
  bool secret = false;  // input whose text must not be echoed or recorded
};

// The user's answer.
struct Reply {
  bool accepted = false;  // OK, Yes, a file or folder chosen
  Answer answer = Answer::kCancel;
  std::string value;     // text typed, file or folder chosen
  int filter_index = 1;  // file dialogs
  // Forms: what the user does, in order: "Name" clicks a component, "Name=text" sets a field's text
  // (a check box takes "1"/"0", a page control the name of a page, a tree view a node's text),
  // "dbl:Name" double-clicks. A form that is still open after the actions asks again; a reply with
  // no actions closes it (cancel).
  std::vector<std::string> actions;
};

// A modeless status window (wait message, progress) as the backend draws it.
struct StatusView {
  std::string window;  // form class name, e.g. "TPubProgress"
  std::string caption;
  std::string text;
  bool has_bar = false;
  int max = 0;
  int position = 0;
  bool cancellable = false;
  std::string cancel_button;  // the component a cancel click is reported as
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows a message (kMessage, or a kQuestion with only an OK button).
  virtual void Show(const Prompt& prompt) = 0;
  // Asks a question of any other kind and returns the answer.
  virtual Reply Ask(const Prompt& prompt) = 0;
  // Opens or redraws a modeless status window.
  virtual void ShowStatus(const StatusView& view) = 0;
  virtual void CloseStatus(std::string_view window) = 0;
  // Processes pending events of a modeless window; returns the components the user clicked on it
  // since the last call (e.g. its cancel button), "@close" when the user closed the window.
  virtual std::vector<std::string> TakeClicks(std::string_view window) = 0;
  // An action of a form's reply that the form cannot take (`what`: no such component, a value it does
  // not take). True when the backend has told the user, and the form is asked again; false, the
  // default, when it is a fault of the script or the answers given, which ends the show (BadAction).
  virtual bool AskAgainAfterBadAction(std::string_view /*what*/) { return false; }
};

// The backend in force (never null: the default one when none is installed).
Backend& CurrentBackend();

// Installs a backend for the life of the scope and restores the previous one afterwards. Scopes nest;
// the backend must outlive the scope.
class BackendScope {
 public:
  explicit BackendScope(Backend& backend);
  ~BackendScope();
  BackendScope(const BackendScope&) = delete;
  BackendScope& operator=(const BackendScope&) = delete;

 private:
  Backend* previous_;
};

// The backend used when none is installed: messages go to stdout, status windows are drawn as
// ui_status_line.h says, every question is answered "no"/"cancel", forms are closed at once.
class DefaultBackend : public Backend {
 public:
  void Show(const Prompt& prompt) override;
  Reply Ask(const Prompt& prompt) override;
  void ShowStatus(const StatusView& view) override;
  void CloseStatus(std::string_view window) override;
  std::vector<std::string> TakeClicks(std::string_view window) override;
};

// An observer of the windows that take the activation: called with true before a message, question
// or dialog is shown and with false after it is gone. The forms layer uses it to deactivate the form
// in front. One observer; an empty function removes it.
void SetActivationObserver(std::function<void(bool opening)> observer);
void NotifyActivation(bool opening);

// A short one-line description of a prompt for transcripts and errors: "input 工程号".
std::string Describe(const Prompt& prompt);

// The answer a refusal gives: kNo for Yes/No boxes, else kCancel; not accepted.
Reply Refusal(const Prompt& prompt);

// A file answer typed as "name#2" names the file and the filter: a trailing "#" with digits is cut
// from text and its number put into filter_index. A "#" followed by anything but digits belongs to
// the name, and filter_index is then left as it is.
void TakeFilterIndex(std::string& text, int& filter_index);

}  // namespace platform::ui
