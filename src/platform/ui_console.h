// The console UI backend: a person at a terminal (also over tmux). Messages are printed; questions are
// asked on the terminal, one line per answer; status windows are drawn as ui_status_line.h says (one
// line redrawn in place on a terminal).
//
// Answers, one line each:
//   question  y, n, o (ok) or c (cancel), as the buttons allow;
//   input     the text; an empty line keeps the text shown; "#N" takes entry N of the history; "\" alone
//             confirms an empty text; "!" cancels;
//   files     the path, optionally followed by "#N" for filter N; an empty line takes the proposed name;
//             "!" cancels;
//   folder    the folder; an empty line takes the initial one; asked again while it is not acceptable;
//             "!" cancels;
//   form      one action per line: a button by the number the list gives it, its caption or its name
//             ("BtnOk"), or "Edit1=text", "dbl:TreeView1"; a word that names none is asked again;
//             "!" closes the form.
//             An action the form cannot take (no such component, a value it does not take) is told
//             and the form asked again.
// While a progress window with a cancel button is up, a line "!" cancels it.
// End of input answers every further question with cancel, and closes a form as "!" does; the first
// question other than a form that it left so is kept (UnansweredAtEnd).
#pragma once

#include <iosfwd>
#include <string>

#include "platform/ui.h"
#include "platform/ui_status_line.h"

namespace platform::ui {

class ConsoleBackend : public Backend {
 public:
  // The terminal: std::cin and std::cout.
  ConsoleBackend();
  // Other streams (tests): status windows are drawn in place as on a terminal. Secret input is read
  // without echo only from a terminal.
  ConsoleBackend(std::istream& in, std::ostream& out);

  void Show(const Prompt& prompt) override;
  Reply Ask(const Prompt& prompt) override;
  void ShowStatus(const StatusView& view) override;
  void CloseStatus(std::string_view window) override;
  std::vector<std::string> TakeClicks(std::string_view window) override;
  bool AskAgainAfterBadAction(std::string_view what) override;

  // The first question (not a form) that the end of input left unanswered, as Describe gives it
  // ("input 工程号"); empty when none.
  const std::string& UnansweredAtEnd() const { return unanswered_at_end_; }

 private:
  // The end of input met at `prompt`: its refusal, the question kept when it is the first.
  Reply EndOfInput(const Prompt& prompt);
  bool ReadLine(std::string& line, bool secret = false);
  bool LineWaiting();
  Reply AskQuestion(const Prompt& prompt);
  Reply AskInput(const Prompt& prompt);
  Reply AskFile(const Prompt& prompt);
  Reply AskFolder(const Prompt& prompt);
  Reply AskForm(const Prompt& prompt);

  std::istream* in_;
  std::ostream* out_;
  bool terminal_;
  StatusLine status_;
  std::string bar_window_;
  std::string cancel_button_;
  std::string unanswered_at_end_;
};

}  // namespace platform::ui
