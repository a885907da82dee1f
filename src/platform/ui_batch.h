// The batch UI backend of the command-line host: the answers are given up front (by options), messages
// are printed, status windows drawn as ui_status_line.h says, and a question that no answer fits is an
// error that names it.
//
// An answer option reads "KIND[:MATCH][=VALUE]":
//   KIND   question, input, open, save, folder or form; a trailing "*" ("question*") makes the answer
//          serve every question it fits instead of one;
//   MATCH  text that must occur in the question's text or caption (for a form: its class name or
//          caption); absent: any question of the kind; it cannot contain "=";
//   VALUE  question: yes, no, ok or cancel; input: the text; open/save: the file, optionally followed by
//          "#N" for filter N; folder: the folder; form: the actions separated by "," ("Edit1=x" sets a
//          field, "BtnOk" clicks). Without "=VALUE" the question is cancelled.
// Answers are tried in the order given; the first that fits is used.
#pragma once

#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"
#include "platform/ui_status_line.h"

namespace platform::ui {

// Thrown by the batch backend for a question that no answer fits; what() names the question.
class UnansweredQuestion : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct BatchAnswer {
  PromptKind kind = PromptKind::kQuestion;
  std::string match;
  Reply reply;
  bool repeat = false;
};

// An answer that serves every question of its kind and match: Yes or No, the value (an input's text,
// a file) and the actions of a form.
BatchAnswer StandingAnswer(PromptKind kind, std::string match, bool yes, std::string value = {},
                           std::vector<std::string> actions = {});

// Parses one answer option; nullopt (with `error` set) when it does not read as described above.
std::optional<BatchAnswer> ParseBatchAnswer(std::string_view option, std::string& error);

class BatchBackend : public Backend {
 public:
  // Messages go to `out` (stdout by default); status windows are drawn there as ui_status_line.h says.
  explicit BatchBackend(std::vector<BatchAnswer> answers = {});
  BatchBackend(std::vector<BatchAnswer> answers, std::ostream& out);

  void Add(BatchAnswer answer) { answers_.push_back(std::move(answer)); }
  // The questions that found no answer, described; the host exits with an error when not empty.
  const std::vector<std::string>& unanswered() const { return unanswered_; }

  void Show(const Prompt& prompt) override;
  // Throws UnansweredQuestion when no answer fits.
  Reply Ask(const Prompt& prompt) override;
  void ShowStatus(const StatusView& view) override;
  void CloseStatus(std::string_view window) override;
  std::vector<std::string> TakeClicks(std::string_view window) override;

  // Clears a status line drawn in place, before other output is written to `out`.
  void ClearStatus() { status_.Clear(); }

 private:
  std::vector<BatchAnswer> answers_;
  std::vector<std::string> unanswered_;
  std::ostream* out_;
  StatusLine status_;
};

}  // namespace platform::ui
