/*
 * Answers prompts from a list prepared before the run. ParseBatchAnswer turns an option string
 * into a BatchAnswer, StandingAnswer builds a repeating one in code, and the backend keeps them in
 * order. Ask scans the list from the front and throws when nothing fits; one-time entries leave
 * the list once used, so the same question asked twice can get two different answers.
 */
#include "platform/ui_batch.h"

#include <iostream>
#include <utility>

#include "platform/ui_scripted.h"

namespace platform::ui {

namespace {

// Compares against KindName, so options use the same words as transcripts. kMessage is not in the
// list: a message needs no answer, and its name gives nullopt.
std::optional<PromptKind> KindFromName(std::string_view name) {
  for (PromptKind kind : {PromptKind::kQuestion, PromptKind::kInput, PromptKind::kOpenFile,
                          PromptKind::kSaveFile, PromptKind::kFolder, PromptKind::kForm}) {
    if (KindName(kind) == name) return kind;
  }
  return std::nullopt;
}

std::optional<Answer> AnswerFromName(std::string_view name) {
  if (name == "yes") return Answer::kYes;
  if (name == "no") return Answer::kNo;
  if (name == "ok") return Answer::kOk;
  if (name == "cancel") return Answer::kCancel;
  return std::nullopt;
}

// Cuts at commas and drops empty pieces: "Edit1=x,,BtnOk" gives "Edit1=x" and "BtnOk", an empty
// text gives no actions. A field text set this way cannot contain a comma.
std::vector<std::string> SplitActions(std::string_view text) {
  std::vector<std::string> actions;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
    if (end > start) actions.emplace_back(text.substr(start, end - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return actions;
}

}  // namespace

BatchAnswer StandingAnswer(PromptKind kind, std::string match, bool yes, std::string value,
                           std::vector<std::string> actions) {
  BatchAnswer answer;
  answer.kind = kind;
  answer.match = std::move(match);
  answer.repeat = true;
  answer.reply.accepted = true;
  answer.reply.answer = yes ? Answer::kYes : Answer::kNo;
  answer.reply.value = std::move(value);
  answer.reply.actions = std::move(actions);
  return answer;
}

std::optional<BatchAnswer> ParseBatchAnswer(std::string_view option, std::string& error) {
  BatchAnswer answer;
  const std::size_t equals = option.find('=');
  // The first "=" ends the head and later ones stay in the value: "form:TMain=Edit1=x,BtnOk" gives
  // the match "TMain" and the value "Edit1=x,BtnOk". Without "=", the head is the whole option.
  const std::string_view head = option.substr(0, equals);
  const std::size_t colon = head.find(':');
  std::string_view kind_name = head.substr(0, colon);
  if (!kind_name.empty() && kind_name.back() == '*') {
    answer.repeat = true;
    kind_name.remove_suffix(1);
  }
  const auto kind = KindFromName(kind_name);
  if (!kind) {
    error = "unknown kind of question in answer: " + std::string(option);
    return std::nullopt;
  }
  answer.kind = *kind;
  if (colon != std::string_view::npos) answer.match = std::string(head.substr(colon + 1));
  if (equals == std::string_view::npos) {  // cancel
    answer.reply.accepted = false;
    answer.reply.answer = Answer::kCancel;
    return answer;
  }
  const std::string_view value = option.substr(equals + 1);
  answer.reply.accepted = true;
  answer.reply.answer = Answer::kOk;
  switch (answer.kind) {
    case PromptKind::kQuestion: {
      const auto button = AnswerFromName(value);
      if (!button) {
        error = "a question takes yes, no, ok or cancel: " + std::string(option);
        return std::nullopt;
      }
      answer.reply.answer = *button;
      // Replaces the true set above: "no" and "cancel" are valid answers but do not accept.
      answer.reply.accepted = *button == Answer::kYes || *button == Answer::kOk;
      break;
    }
    case PromptKind::kOpenFile:
    case PromptKind::kSaveFile:
      answer.reply.value = std::string(value);
      TakeFilterIndex(answer.reply.value, answer.reply.filter_index);
      break;
    case PromptKind::kForm:
      answer.reply.actions = SplitActions(value);
      break;
    default:
      answer.reply.value = std::string(value);
      break;
  }
  return answer;
}

BatchBackend::BatchBackend(std::vector<BatchAnswer> answers) : BatchBackend(std::move(answers), std::cout) {}

BatchBackend::BatchBackend(std::vector<BatchAnswer> answers, std::ostream& out)
    : answers_(std::move(answers)), out_(&out), status_(out, StatusStyleFor(out)) {}

void BatchBackend::Show(const Prompt& prompt) {
  status_.Clear();
  *out_ << prompt.text << std::endl;
}

Reply BatchBackend::Ask(const Prompt& prompt) {
  for (auto it = answers_.begin(); it != answers_.end(); ++it) {
    if (it->kind != prompt.kind || !PromptMatches(prompt, it->match)) continue;
    // A repeating entry is copied because it must serve again; a one-time entry gives up its reply
    // and is erased. The erase invalidates `it`, so nothing after it may use the iterator.
    Reply reply = it->repeat ? it->reply : std::move(it->reply);
    if (!it->repeat) answers_.erase(it);
    // Callers of the folder picker rely on the predicate holding, so a folder that fails it ends
    // in an exception instead of being returned.
    if (prompt.kind == PromptKind::kFolder && reply.accepted && prompt.acceptable &&
        !prompt.acceptable(reply.value)) {
      throw UnansweredQuestion("the folder given is not acceptable here: " + reply.value + " (" +
                               Describe(prompt) + ")");
    }
    return reply;
  }
  const std::string description = Describe(prompt);
  // Recorded before the throw, so the question stays listed in unanswered() even when a caller
  // catches the exception.
  unanswered_.push_back(description);
  throw UnansweredQuestion("no answer given for " + description);
}

void BatchBackend::ShowStatus(const StatusView& view) { status_.Show(view); }

void BatchBackend::CloseStatus(std::string_view window) { status_.Close(window); }

std::vector<std::string> BatchBackend::TakeClicks(std::string_view) { return {}; }

}  // namespace platform::ui
