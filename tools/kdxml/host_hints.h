// What the host adds to the system's messages so that a failure points the way on: the option that
// answers a question the command was not given, a project that does not exist named as such, the
// recalculation that must come first, and the project properties that hold what an export found empty.
// The host's own notes go to standard error, each starting with "kdxml: ".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bid_form_mode.h"
#include "platform/ui.h"

namespace kdxml_host {

// The option of the host that answers the question ("--rule 国标|3位小数|cancel"); "" when none does.
std::string_view OptionAnswering(const platform::ui::Prompt& prompt);

// After a question was answered: when the answer was a refusal that stops the command and an option
// gives the other answer, notes the question and the option ("--continue answers Yes").
void NoteRefusal(const platform::ui::Prompt& prompt, const platform::ui::Reply& reply);

// Why project `number` under the projects folder of `root` cannot be opened: "no project NUMBER in
// FOLDER", or the message of the unfinished-work mark it carries (HalfBuiltProjectMessage); nullopt
// when it can.
std::optional<std::string> ProjectRefusal(const std::string& root, const std::string& number);

// The folder of project `number` under the projects folder of `root`; nullopt after the note of its
// ProjectRefusal when it cannot be opened. Every command that opens a project finds it here.
std::optional<std::filesystem::path> ExistingProject(const std::string& root, const std::string& number);

// Whether the host has recalculated the project: its summary database holds the tables the host's
// recalculation writes.
bool Recalculated(const std::filesystem::path& project);

// Notes that `kdxml host-recalc NUMBER` comes first when the project was never recalculated; true
// when it noted so.
bool HintRecalculation(const std::filesystem::path& project, const std::string& number);

// For each finding of an empty project property among `texts` (the messages and reports shown),
// notes the `kdxml project-archive NUMBER --set KEY=...` that fills it.
void HintArchiveKeys(const std::vector<std::string>& texts, const std::string& number, BidFormMode mode);

// Writes a note of the host to standard error ("kdxml: " and the text).
void Note(std::string_view text);

}  // namespace kdxml_host
