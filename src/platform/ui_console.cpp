/*
 * Carries on a line-by-line dialogue with a person: Ask clears the status line, picks the routine
 * for the kind of prompt, and that routine prints the prompt and reads lines until one makes
 * sense. Reads go through ReadLine, which flushes the output first. A failed read ends the
 * dialogue with a refusal, so the loops that ask again cannot spin at the end of input. Progress
 * windows share the same input: ShowStatus remembers which window can be cancelled, and TakeClicks
 * looks for a waiting "!" without blocking.
 */
#include "platform/ui_console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <istream>
#include <ostream>

namespace platform::ui {

namespace {

// Echo off on the terminal for the life of the object.
class EchoOff {
 public:
  // When standard input is no terminal, tcgetattr fails and the object does nothing. active_ is
  // set only after the change has succeeded, so the destructor restores only settings that were
  // really changed.
  EchoOff() {
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  termios saved_{};
  bool active_ = false;
};

// "#N" -> N (1-based), else 0.
int HistoryNumber(const std::string& line) {
  // At least one digit must follow the "#", and nothing else: "#3" gives 3, while "#" and "#3a"
  // give 0 and are later taken as plain text.
  if (line.size() < 2 || line[0] != '#' || line.find_first_not_of("0123456789", 1) != std::string::npos)
    return 0;
  return std::stoi(line.substr(1));
}

std::string ButtonChoices(Buttons buttons) {
  switch (buttons) {
    case Buttons::kOkCancel:
      return "[o]k/[c]ancel";
    case Buttons::kYesNo:
      return "[y]es/[n]o";
    case Buttons::kYesNoCancel:
      return "[y]es/[n]o/[c]ancel";
    case Buttons::kOk:
      break;
  }
  return "[o]k";
}

}  // namespace

ConsoleBackend::ConsoleBackend()
    : in_(&std::cin),
      out_(&std::cout),
      terminal_(isatty(STDIN_FILENO) != 0),
      status_(std::cout, StatusStyleFor(std::cout)) {}

ConsoleBackend::ConsoleBackend(std::istream& in, std::ostream& out)
    : in_(&in), out_(&out), terminal_(false), status_(out, StatusStyle::kInPlace) {}

bool ConsoleBackend::ReadLine(std::string& line, bool secret) {
  // Prompts end without a newline, so they could still sit in the buffer while the user is
  // expected to type.
  out_->flush();
  // With echo off the user's Enter is not shown either, so a newline is written after the read to
  // keep later output off the prompt's line.
  if (secret && terminal_) {
    EchoOff quiet;
    const bool ok = static_cast<bool>(std::getline(*in_, line));
    *out_ << '\n';
    return ok;
  }
  return static_cast<bool>(std::getline(*in_, line));
}

bool ConsoleBackend::LineWaiting() {
  // Must not block, since it is asked while work is in progress: poll gets a timeout of 0 and
  // returns at once. Other streams have no descriptor to poll, so their buffer is asked instead.
  if (in_ == &std::cin) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    return poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0;
  }
  return in_->rdbuf()->in_avail() > 0;
}

void ConsoleBackend::Show(const Prompt& prompt) {
  status_.Clear();
  if (!prompt.caption.empty()) *out_ << "[" << prompt.caption << "] ";
  *out_ << prompt.text << std::endl;
}

Reply ConsoleBackend::Ask(const Prompt& prompt) {
  status_.Clear();
  switch (prompt.kind) {
    case PromptKind::kQuestion:
      return AskQuestion(prompt);
    case PromptKind::kInput:
      return AskInput(prompt);
    case PromptKind::kOpenFile:
    case PromptKind::kSaveFile:
      return AskFile(prompt);
    case PromptKind::kFolder:
      return AskFolder(prompt);
    case PromptKind::kForm:
      return AskForm(prompt);
    case PromptKind::kMessage:
      Show(prompt);
      break;
  }
  return Refusal(prompt);
}

Reply ConsoleBackend::AskQuestion(const Prompt& prompt) {
  for (;;) {
    if (!prompt.caption.empty()) *out_ << "[" << prompt.caption << "] ";
    *out_ << prompt.text << " " << ButtonChoices(prompt.buttons) << ": ";
    std::string line;
    if (!ReadLine(line)) return EndOfInput(prompt);
    Reply reply;
    // Setting bit 0x20 turns an ASCII capital into its small letter, 'Y' (0x59) into 'y' (0x79).
    // Only the first character counts, so "yes" works like "y"; an empty line gives '\0', which
    // fits no button and asks again.
    const char key = line.empty() ? '\0' : static_cast<char>(line[0] | 0x20);
    const bool yes_no = prompt.buttons == Buttons::kYesNo || prompt.buttons == Buttons::kYesNoCancel;
    const bool has_cancel = prompt.buttons != Buttons::kYesNo;
    if (yes_no && key == 'y')
      reply.answer = Answer::kYes;
    else if (yes_no && key == 'n')
      reply.answer = Answer::kNo;
    else if (!yes_no && key == 'o')
      reply.answer = Answer::kOk;
    else if (has_cancel && key == 'c')
      reply.answer = Answer::kCancel;
    else
      continue;
    reply.accepted = reply.answer == Answer::kYes || reply.answer == Answer::kOk;
    return reply;
  }
}

Reply ConsoleBackend::AskInput(const Prompt& prompt) {
  if (!prompt.caption.empty()) *out_ << "[" << prompt.caption << "]\n";
  for (std::size_t i = 0; i < prompt.history.size(); ++i) {
    *out_ << "  #" << (i + 1) << " " << prompt.history[i] << '\n';
  }
  *out_ << prompt.text;
  if (!prompt.value.empty() && !prompt.secret) *out_ << " [" << prompt.value << "]";
  *out_ << ": ";
  std::string line;
  if (!ReadLine(line, prompt.secret)) return EndOfInput(prompt);
  if (line == "!") return Refusal(prompt);
  Reply reply;
  reply.accepted = true;
  reply.answer = Answer::kOk;
  const int number = HistoryNumber(line);
  // The order decides what the special lines mean. An empty line keeps the value, even a secret
  // one that was not displayed, so clearing the field needs the backslash. A number outside the
  // history is ordinary text: with two entries, "#2" takes the second and "#5" is entered as
  // typed.
  if (line.empty())
    reply.value = prompt.value;
  else if (line == "\\")
    reply.value.clear();
  else if (number >= 1 && static_cast<std::size_t>(number) <= prompt.history.size())
    reply.value = prompt.history[number - 1];
  else
    reply.value = line;
  return reply;
}

Reply ConsoleBackend::AskFile(const Prompt& prompt) {
  *out_ << (prompt.kind == PromptKind::kOpenFile ? "Open" : "Save") << ": " << prompt.text << '\n';
  if (!prompt.file.filter.empty()) *out_ << "  filter: " << prompt.file.filter << '\n';
  if (!prompt.file.initial_dir.empty()) *out_ << "  folder: " << prompt.file.initial_dir << '\n';
  *out_ << "file";
  if (!prompt.value.empty()) *out_ << " [" << prompt.value << "]";
  *out_ << ": ";
  std::string line;
  if (!ReadLine(line)) return EndOfInput(prompt);
  if (line == "!") return Refusal(prompt);
  Reply reply;
  reply.accepted = true;
  reply.answer = Answer::kOk;
  reply.filter_index = prompt.file.filter_index;
  // Cut off before the test for an empty line, so a line with nothing left besides the filter
  // number still takes the proposed name, with that filter. Without a number the dialog's own
  // filter index stays.
  TakeFilterIndex(line, reply.filter_index);
  reply.value = line.empty() ? prompt.value : line;
  if (reply.value.empty()) return Refusal(prompt);
  return reply;
}

Reply ConsoleBackend::AskFolder(const Prompt& prompt) {
  for (;;) {
    *out_ << prompt.text;
    if (!prompt.value.empty()) *out_ << " [" << prompt.value << "]";
    *out_ << ": ";
    std::string line;
    if (!ReadLine(line)) return EndOfInput(prompt);
    if (line == "!") return Refusal(prompt);
    const std::string folder = line.empty() ? prompt.value : line;
    if (folder.empty()) continue;
    // The initial folder taken by an empty line is tested as well, so a folder that is returned
    // has passed the predicate whichever way it was given.
    if (prompt.acceptable && !prompt.acceptable(folder)) {
      *out_ << "not acceptable here: " << folder << '\n';
      continue;
    }
    Reply reply;
    reply.accepted = true;
    reply.answer = Answer::kOk;
    reply.value = folder;
    return reply;
  }
}

namespace {

// The caption of a button as the user reads it: blanks that space its letters out taken away.
std::string PlainCaption(std::string_view caption) {
  std::string plain;
  for (const char c : caption)
    if (c != ' ') plain += c;
  return plain;
}

// The component a line names: a button by its number, its caption or its name; a field action
// ("Edit1=text", "dbl:TreeView1") as it is. Empty when the line names none of them.
std::string FormAction(const Prompt& prompt, const std::string& line) {
  const std::vector<std::string>& names = prompt.buttons_in_view;
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), number);
  // The whole line must be a number within the list: "2" gives the second button, while "2x" or a
  // number past the end goes on to be compared with names and captions.
  if (error == std::errc() && end == line.data() + line.size() && number >= 1 && number <= names.size())
    return names[number - 1];
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (line == names[i]) return line;
    // Blanks are removed on both sides, so "OK" finds a button captioned "O K". A button without a
    // caption cannot be matched here, because the line must have something left too.
    if (i < prompt.button_captions.size() && !PlainCaption(line).empty() &&
        PlainCaption(line) == PlainCaption(prompt.button_captions[i]))
      return names[i];
  }
  // Passed on without checking the component or the value; the form judges those, and
  // AskAgainAfterBadAction reports what it rejects.
  if (line.find('=') != std::string::npos || line.starts_with("dbl:")) return line;
  return {};
}

}  // namespace

Reply ConsoleBackend::AskForm(const Prompt& prompt) {
  *out_ << "== " << (prompt.caption.empty() ? prompt.text : prompt.caption) << " ==\n";
  for (const std::string& text : prompt.texts_in_view) *out_ << "  " << text << '\n';
  for (const std::string& field : prompt.fields_in_view) *out_ << "  " << field << '\n';
  *out_ << "  buttons:\n";
  for (std::size_t i = 0; i < prompt.buttons_in_view.size(); ++i) {
    const std::string caption = i < prompt.button_captions.size() ? prompt.button_captions[i] : std::string();
    *out_ << "  " << (i + 1) << "  " << (caption.empty() ? prompt.buttons_in_view[i] : caption) << "  ("
          << prompt.buttons_in_view[i] << ")\n";
  }
  for (;;) {
    *out_ << "action (a number, a caption or a name; ! closes): ";
    std::string line;
    // Refuses directly instead of through EndOfInput, because a form closed by the end of input is
    // not to be kept as an unanswered question.
    if (!ReadLine(line) || line == "!") return Refusal(prompt);
    Reply reply;
    reply.accepted = true;
    reply.answer = Answer::kOk;
    // The action list must not stay empty here, since a reply without actions would close the
    // form.
    if (line.empty()) {
      reply.actions.push_back("");  // an empty action does nothing; the form is shown again
      return reply;
    }
    const std::string action = FormAction(prompt, line);
    if (action.empty()) {
      *out_ << "no button “" << line << "” on this window\n";
      continue;
    }
    reply.actions.push_back(action);
    return reply;
  }
}

void ConsoleBackend::ShowStatus(const StatusView& view) {
  status_.Show(view);
  // A status window that cannot be cancelled leaves the remembered pair alone, so showing one does
  // not take the cancel button away from a progress window still up.
  if (view.cancellable) {
    bar_window_ = view.window;
    cancel_button_ = view.cancel_button;
  }
}

void ConsoleBackend::CloseStatus(std::string_view window) {
  status_.Close(window);
  if (window == bar_window_) {
    bar_window_.clear();
    cancel_button_.clear();
  }
}

// True keeps the form open, so a mistyped field or value costs the user one more try, not the
// whole window.
bool ConsoleBackend::AskAgainAfterBadAction(std::string_view what) {
  *out_ << what << '\n';
  return true;
}

Reply ConsoleBackend::EndOfInput(const Prompt& prompt) {
  if (unanswered_at_end_.empty()) unanswered_at_end_ = Describe(prompt);
  return Refusal(prompt);
}

std::vector<std::string> ConsoleBackend::TakeClicks(std::string_view window) {
  // The test for a waiting line comes last, so input is touched only for the window that can be
  // cancelled, and ReadLine is reached only when there is something to read. A waiting line other
  // than "!" is consumed and dropped.
  if (window != bar_window_ || cancel_button_.empty() || !LineWaiting()) return {};
  std::string line;
  if (!ReadLine(line) || line != "!") return {};
  return {cancel_button_};
}

}  // namespace platform::ui
