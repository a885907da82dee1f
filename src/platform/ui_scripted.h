// The scripted UI backend of the tests: a queue of expected prompts with their answers, and a transcript
// of everything shown. A prompt that does not match the next expectation is a failure: it is reported
// through the failure handler (the tests' fixture turns it into a test failure with the prompt's
// text), answered as a refusal, and the expectation stays queued.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace platform::ui {

class ScriptedBackend : public Backend {
 public:
  // One line of the transcript: what was shown or asked, and what the script answered.
  struct Shown {
    PromptKind kind;
    std::string caption;
    std::string text;
    std::string answer;  // "yes", the text typed, the file chosen, the actions; empty for messages
  };

  ScriptedBackend();

  // Expectations, answered in the order queued. `match` must occur in the prompt's text or caption
  // (an empty match fits every prompt of the kind).
  void ExpectQuestion(std::string match, Answer answer);
  // nullopt cancels the box.
  void ExpectInput(std::string match, std::optional<std::string> value);
  void ExpectOpenFile(std::string match, std::optional<std::string> path, int filter_index = 1);
  void ExpectSaveFile(std::string match, std::optional<std::string> path, int filter_index = 1);
  void ExpectFolder(std::string match, std::optional<std::string> folder);
  // A modal form matched by its class name or caption, and the actions the user takes on it (see
  // Reply::actions).
  void ExpectForm(std::string match, std::vector<std::string> actions);

  // A click on a component of a modeless window (e.g. the progress window's cancel button), delivered
  // at the window's next event processing.
  void QueueClick(std::string window, std::string component);

  // Called with the text of every failure (unexpected prompt, refused answer). By default failures are
  // only collected in failures().
  void SetFailureHandler(std::function<void(const std::string&)> handler);

  const std::vector<Shown>& transcript() const { return transcript_; }
  // The texts of the messages (plain messages and OK-only boxes) in the order shown.
  std::vector<std::string> Messages() const;
  // The texts of the status windows shown (wait messages, progress captions), in order, without
  // repeats of the same window and text.
  const std::vector<std::string>& statuses() const { return statuses_; }
  const std::vector<std::string>& failures() const { return failures_; }
  // Expectations not yet used, described.
  std::vector<std::string> Unused() const;

  void Show(const Prompt& prompt) override;
  Reply Ask(const Prompt& prompt) override;
  void ShowStatus(const StatusView& view) override;
  void CloseStatus(std::string_view window) override;
  std::vector<std::string> TakeClicks(std::string_view window) override;

 private:
  struct Expectation {
    PromptKind kind;
    std::string match;
    Reply reply;
  };

  void Expect(PromptKind kind, std::string match, Reply reply);
  void Fail(const std::string& text);
  static std::string AnswerText(const Prompt& prompt, const Reply& reply);

  std::deque<Expectation> expected_;
  std::vector<Shown> transcript_;
  std::vector<std::string> statuses_;
  std::vector<std::string> failures_;
  std::map<std::string, std::vector<std::string>, std::less<>> queued_clicks_;
  std::map<std::string, std::string, std::less<>> last_status_;
  std::function<void(const std::string&)> on_failure_;
};

// True when `match` is empty or occurs in the prompt's text or caption.
bool PromptMatches(const Prompt& prompt, std::string_view match);

}  // namespace platform::ui
