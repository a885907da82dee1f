/*
 * Plays the user for code that talks to a Backend. The Expect methods put every kind of prompt
 * into one queue, and Ask looks only at its front, so the code under test must ask in the order
 * queued. Each Ask adds one transcript entry, whether the answer came from the script or was a
 * refusal. Messages and status texts bypass the queue and are only recorded, while clicks wait
 * under their window's name until TakeClicks collects them.
 */
#include "platform/ui_scripted.h"

#include <utility>

namespace platform::ui {

namespace {

std::string AnswerName(Answer answer) {
  switch (answer) {
    case Answer::kOk:
      return "ok";
    case Answer::kCancel:
      return "cancel";
    case Answer::kYes:
      return "yes";
    case Answer::kNo:
      return "no";
  }
  return "?";
}

// Whether a value is present decides, not its content: nullopt gives kCancel, while an empty
// string still counts as accepted.
Reply Accepting(std::optional<std::string> value, int filter_index = 1) {
  Reply reply;
  reply.accepted = value.has_value();
  reply.answer = reply.accepted ? Answer::kOk : Answer::kCancel;
  reply.value = value.value_or("");
  reply.filter_index = filter_index;
  return reply;
}

}  // namespace

bool PromptMatches(const Prompt& prompt, std::string_view match) {
  return match.empty() || prompt.text.find(match) != std::string::npos ||
         prompt.caption.find(match) != std::string::npos;
}

ScriptedBackend::ScriptedBackend() = default;

void ScriptedBackend::Expect(PromptKind kind, std::string match, Reply reply) {
  expected_.push_back({kind, std::move(match), std::move(reply)});
}

void ScriptedBackend::ExpectQuestion(std::string match, Answer answer) {
  Reply reply;
  reply.answer = answer;
  // kNo leaves the reply unaccepted just as kCancel does; only `answer` tells the two apart.
  reply.accepted = answer == Answer::kOk || answer == Answer::kYes;
  Expect(PromptKind::kQuestion, std::move(match), reply);
}

void ScriptedBackend::ExpectInput(std::string match, std::optional<std::string> value) {
  Expect(PromptKind::kInput, std::move(match), Accepting(std::move(value)));
}

void ScriptedBackend::ExpectOpenFile(std::string match, std::optional<std::string> path, int filter_index) {
  Expect(PromptKind::kOpenFile, std::move(match), Accepting(std::move(path), filter_index));
}

void ScriptedBackend::ExpectSaveFile(std::string match, std::optional<std::string> path, int filter_index) {
  Expect(PromptKind::kSaveFile, std::move(match), Accepting(std::move(path), filter_index));
}

void ScriptedBackend::ExpectFolder(std::string match, std::optional<std::string> folder) {
  Expect(PromptKind::kFolder, std::move(match), Accepting(std::move(folder)));
}

void ScriptedBackend::ExpectForm(std::string match, std::vector<std::string> actions) {
  Reply reply;
  // A form counts as accepted even with an empty list of actions.
  reply.accepted = true;
  reply.actions = std::move(actions);
  Expect(PromptKind::kForm, std::move(match), std::move(reply));
}

void ScriptedBackend::QueueClick(std::string window, std::string component) {
  queued_clicks_[std::move(window)].push_back(std::move(component));
}

void ScriptedBackend::SetFailureHandler(std::function<void(const std::string&)> handler) {
  on_failure_ = std::move(handler);
}

std::vector<std::string> ScriptedBackend::Messages() const {
  std::vector<std::string> texts;
  for (const Shown& shown : transcript_) {
    if (shown.kind == PromptKind::kMessage) texts.push_back(shown.text);
  }
  return texts;
}

std::vector<std::string> ScriptedBackend::Unused() const {
  std::vector<std::string> unused;
  for (const Expectation& expectation : expected_) {
    unused.push_back(std::string(KindName(expectation.kind)) + " " + expectation.match);
  }
  return unused;
}

void ScriptedBackend::Fail(const std::string& text) {
  // Stored before the handler runs, so the failure is kept even if the handler throws.
  failures_.push_back(text);
  if (on_failure_) on_failure_(text);
}

std::string ScriptedBackend::AnswerText(const Prompt& prompt, const Reply& reply) {
  switch (prompt.kind) {
    case PromptKind::kQuestion:
      return AnswerName(reply.answer);
    case PromptKind::kForm: {
      std::string text;
      for (const std::string& action : reply.actions) {
        if (!text.empty()) text += ", ";
        text += action;
      }
      return text;
    }
    default:
      // Tested before `secret`, so a cancelled secret box reads "cancel"; an accepted one is
      // masked to keep its value out of the transcript.
      if (!reply.accepted) return "cancel";
      return prompt.secret ? "***" : reply.value;
  }
}

void ScriptedBackend::Show(const Prompt& prompt) {
  // An OK-only box is a message: it is recorded, never expected.
  transcript_.push_back({PromptKind::kMessage, prompt.caption, prompt.text, ""});
}

Reply ScriptedBackend::Ask(const Prompt& prompt) {
  // The empty test must come first, as front() needs an element. Later expectations are not
  // searched: with a question and then an input queued, an input prompt fails and both stay.
  if (expected_.empty() || expected_.front().kind != prompt.kind ||
      !PromptMatches(prompt, expected_.front().match)) {
    std::string text = "unexpected " + Describe(prompt);
    if (!expected_.empty()) {
      text +=
          " (expected " + std::string(KindName(expected_.front().kind)) + " " + expected_.front().match + ")";
    }
    Fail(text);
    const Reply refusal = Refusal(prompt);
    transcript_.push_back({prompt.kind, prompt.caption, prompt.text, AnswerText(prompt, refusal)});
    return refusal;
  }
  // The reply is moved out before pop_front destroys the entry that holds it.
  Reply reply = std::move(expected_.front().reply);
  expected_.pop_front();
  // The expectation is already used up here, so a refused folder is not offered again at the next
  // prompt.
  if (prompt.kind == PromptKind::kFolder && reply.accepted && prompt.acceptable &&
      !prompt.acceptable(reply.value)) {
    Fail("folder refused by the picker: " + reply.value + " (" + Describe(prompt) + ")");
    reply = Refusal(prompt);
  }
  transcript_.push_back({prompt.kind, prompt.caption, prompt.text, AnswerText(prompt, reply)});
  return reply;
}

void ScriptedBackend::ShowStatus(const StatusView& view) {
  // A window with a bar is tracked by its caption, so changes of its text or position alone add no
  // entry.
  const std::string text = view.has_bar ? view.caption : view.text;
  auto [it, inserted] = last_status_.try_emplace(view.window, text);
  // Only a change from the window's last text is recorded: "a", "a", "b", "a" gives "a", "b", "a".
  if (!inserted && it->second == text) return;
  it->second = text;
  statuses_.push_back(text);
}

void ScriptedBackend::CloseStatus(std::string_view window) {
  // Once the window is forgotten, reopening it with the same text is recorded again.
  if (auto it = last_status_.find(window); it != last_status_.end()) last_status_.erase(it);
}

std::vector<std::string> ScriptedBackend::TakeClicks(std::string_view window) {
  auto it = queued_clicks_.find(window);
  if (it == queued_clicks_.end()) return {};
  std::vector<std::string> clicks = std::move(it->second);
  // Erasing the entry makes sure each click is delivered once.
  queued_clicks_.erase(it);
  return clicks;
}

}  // namespace platform::ui
