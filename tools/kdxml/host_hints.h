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
#include "kdxml/host_commands.h"
#include "platform/ui.h"

namespace kdxml_host {

// The option of the host that answers the question ("--rule 国标|3位小数|cancel"); "" when none does.
std::string_view OptionAnswering(const platform::ui::Prompt& prompt);

// After a question was answered: when the answer was a refusal that stops the command and an option
// gives the other answer, notes the question and the option ("--continue answers Yes").
void NoteRefusal(const platform::ui::Prompt& prompt, const platform::ui::Reply& reply);

// Whether the host has recalculated the project: its summary database holds a table that only the
// host's recalculation writes (one that lacks others of them is still a recalculated project).
bool Recalculated(const std::filesystem::path& project);

// The command line that runs another command on the same program folder, as the user can type it:
// "kdxml --root DIR" when the command line gave --root (DIR quoted for the shell where it must be,
// ShellWord), else "kdxml". Every command a hint prints starts so, its other words quoted alike.
std::string HostCommandLine(const HostOptions& options);

// A command of the host on the same program folder as the user can paste it: HostCommandLine, the
// command's name, its operands (a project number, a file) and its options, each word quoted as ShellWord
// quotes it. An operand that starts with "-" would be read as an option: the options then come first and
// the operands after "--", which ends the options ("kdxml host-recalc -- -P").
std::string HostCommand(const HostOptions& options, std::string_view command,
                        const std::vector<std::string>& command_options,
                        const std::vector<std::string>& operands);

// From now on, the system's messages that give a command of the host (a stopped recalculation's) give
// it as HostCommandLine does, on the options as the command line leaves them.
void NameHostCommandsInMessages(const HostOptions& options);

// Notes that `kdxml host-recalc NUMBER` comes first when the project was never recalculated, or, before
// that, that it is a single unit project, which no recalculation serves (SingleUnitProjectText), or
// that its summary cannot be read for a journal beside it that is not used (UnusedJournalText); true
// when it noted one of them.
bool HintRecalculation(const HostOptions& options, const std::filesystem::path& project, const std::string& number);

// For each finding of an empty project property among `texts` (the messages and reports shown),
// notes the `kdxml project-archive NUMBER --set KEY=...` that fills it.
void HintArchiveKeys(const HostOptions& options, const std::vector<std::string>& texts, const std::string& number,
                     BidFormMode mode);

// After an import that stopped on a number that is taken ("工程号已存在"): notes that --project-no
// gives another one; when the project of that number in the program folder `root` is one whose import
// did not end, the note names its folder to delete first and --project-no as the other way.
void HintProjectNumber(const std::vector<std::string>& texts, const std::string& root,
                       const std::string& number);

// Writes a note of the host to standard error ("kdxml: " and the text).
void Note(std::string_view text);

}  // namespace kdxml_host
