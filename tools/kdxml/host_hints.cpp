#include "kdxml/host_hints.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>

#include "common/db_journal.h"
#include "common/import_marker.h"
#include "common/text_helpers.h"
#include "export/archive_keys.h"
#include "hostgen/recalc/host_recalc.h"
#include "hostgen/recalc/host_recalc_tables.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "platform/db/connection.h"
#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/name_in_any_case.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/writing_group.h"

namespace kdxml_host {

namespace {

namespace fs = std::filesystem;
using platform::ui::PromptKind;

// A question of a window and the option of the host that answers it.
struct AnsweringOption {
  PromptKind kind;
  std::string_view match;         // text in the question, its caption or the form's class name
  std::string_view option;        // what to give
  std::string_view other_answer;  // for a question the options answer No by default: what the option answers
};

constexpr std::array<AnsweringOption, 8> kAnsweringOptions{{
    {PromptKind::kForm, "TFormGcl", "--rule 国标|3位小数|cancel", ""},
    {PromptKind::kQuestion, "是否继续导出", "--continue", "Yes"},
    {PromptKind::kQuestion, "是否覆盖原有文件", "--overwrite", "Yes"},
    {PromptKind::kQuestion, "五统一预检", "--tender FILE", ""},
    {PromptKind::kInput, "工程号", "--project-no NUMBER", ""},
    {PromptKind::kSaveFile, "", "the OUT argument", ""},
    {PromptKind::kOpenFile, "", "the FILE argument (import: --answer open=FILE)", ""},
    {PromptKind::kFolder, "", "--target FOLDER (convert import) or --folder FOLDER", ""},
}};

bool Matches(const platform::ui::Prompt& prompt, const AnsweringOption& entry) {
  if (prompt.kind != entry.kind) return false;
  if (entry.match.empty()) return true;
  return prompt.text.find(entry.match) != std::string::npos ||
         prompt.caption.find(entry.match) != std::string::npos;
}

}  // namespace

void Note(std::string_view text) {
  const std::string note = "kdxml: " + std::string(text);
  RecordShown(note);
  std::cout.flush();
  std::cerr << note << std::endl;
}

std::string_view OptionAnswering(const platform::ui::Prompt& prompt) {
  for (const AnsweringOption& entry : kAnsweringOptions)
    if (Matches(prompt, entry)) return entry.option;
  return {};
}

void NoteRefusal(const platform::ui::Prompt& prompt, const platform::ui::Reply& reply) {
  if (prompt.kind != PromptKind::kQuestion || reply.answer != platform::ui::Answer::kNo) return;
  for (const AnsweringOption& entry : kAnsweringOptions) {
    if (!Matches(prompt, entry) || entry.other_answer.empty()) continue;
    Note("answered No to “" + prompt.text + "”; " + std::string(entry.option) + " answers " +
         std::string(entry.other_answer));
    return;
  }
}

bool Recalculated(const fs::path& project) {
  const fs::path summary = platform::EntryInAnyCase(project, "汇总库.DB");
  if (!fs::is_regular_file(summary)) return false;
  try {
    platform::db::Connection connection;
    connection.open(platform::PathText(summary), platform::db::OpenMode::kReadOnly);
    const std::vector<std::string> tables = connection.table_names();
    // An import of a control price writes 项目_工程汇总 too: any other table of the recalculation tells
    // that the host has been over the project. One that lacks a table besides is read as its readers
    // read it (a check passed over, a section left empty), each naming what it lacks.
    const std::string imported_too = hostgen::ProjectSummaryLayout().name;
    for (const hostgen::TableSpec& table : hostgen::HostRecalcTables().front().tables) {
      if (table.name == imported_too) continue;
      if (std::find(tables.begin(), tables.end(), table.name) != tables.end()) return true;
    }
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

std::string HostCommandLine(const HostOptions& options) {
  if (options.root_option == nullptr || options.root_option->count() == 0) return "kdxml";
  return "kdxml --root " + ShellWord(options.root);
}

std::string HostCommand(const HostOptions& options, std::string_view command,
                        const std::vector<std::string>& command_options,
                        const std::vector<std::string>& operands) {
  std::string operand_words;
  for (const std::string& word : operands) operand_words += " " + ShellWord(word);
  std::string option_words;
  for (const std::string& word : command_options) option_words += " " + ShellWord(word);
  const bool dashed = std::any_of(operands.begin(), operands.end(),
                                  [](const std::string& word) { return word.starts_with('-'); });
  const std::string line = HostCommandLine(options) + " " + std::string(command);
  if (dashed) return line + option_words + " --" + operand_words;
  return line + operand_words + option_words;
}

void NameHostCommandsInMessages(const HostOptions& options) {
  SetRecalculationCommand([&options](std::string_view number) {
    return HostCommand(options, "host-recalc", {}, {std::string(number)});
  });
}

bool HintRecalculation(const HostOptions& options, const fs::path& project, const std::string& number) {
  // A single unit project has no summary for the host's recalculation to write: sending the user there
  // would only fail again.
  if (const std::optional<std::string> rule = SingleUnitProjectRule(project)) {
    Note(SingleUnitProjectText(options, number, *rule));
    return true;
  }
  // A summary that is no file, or reached through another user's link, is never read: say so, not that
  // the host has not been over it.
  const fs::path summary_file = platform::EntryInAnyCase(project, "汇总库.DB");
  if (const platform::OpenedName summary = platform::OpenName(summary_file, O_RDONLY);
      !summary.refusal.empty()) {
    Note("the summary of project " + number + " cannot be read: " + summary.refusal);
    return true;
  }
  // A summary read without its journal would not be the one the host left: that comes first.
  if (const std::optional<std::string> journal = UnusedJournalText(platform::PathText(summary_file))) {
    Note("the summary of project " + number + " cannot be read: " + *journal);
    return true;
  }
  // Nor is one this user may not read a summary the host has not been over.
  if (const std::string unreadable = platform::UnreadableFileText(project / "汇总库.DB"); !unreadable.empty()) {
    Note("the summary of project " + number + " cannot be read: " + unreadable);
    return true;
  }
  if (Recalculated(project)) return false;
  Note("project " + number + " has not been recalculated by the host: run `" +
       HostCommand(options, "host-recalc", {}, {number}) + "` first");
  return true;
}

void HintArchiveKeys(const HostOptions& options, const std::vector<std::string>& texts,
                     const std::string& number, BidFormMode mode) {
  for (const xml_export::RequiredArchiveKey& key : xml_export::RequiredArchiveKeys(mode)) {
    for (const std::string& text : texts) {
      if (text.find(key.message) == std::string::npos) continue;
      Note(std::string(key.message) + " the project property " + std::string(key.key) + " holds it: " +
           HostCommand(options, "project-archive", {"--set", std::string(key.key) + "=..."}, {number}));
      break;
    }
  }
}

namespace {

// Whether this user may delete `folder` with all it holds (platform::FirstForbiddenChange).
bool MayRemoveFolder(const std::filesystem::path& folder) {
  const platform::PlannedChange removed{platform::Change::kRemoveTree, folder};
  return !platform::FirstForbiddenChange({&removed, 1});
}

}  // namespace

void HintProjectNumber(const std::vector<std::string>& texts, const std::string& root,
                       const std::string& number) {
  for (const std::string& text : texts) {
    if (text.find("工程号已存在") == std::string::npos) continue;
    const std::filesystem::path folder = ProjectFolder(root, number);
    const std::string project = platform::PathText(folder);
    // Deleting a stopped import's folder is the way only for a user who may.
    if (MarkOf(project) == ProjectMark::kStoppedImport) {
      Note("the import of project " + number + " did not end: " +
           (MayRemoveFolder(folder)
                ? "delete its folder " + project + " and import again"
                : "its folder " + project + " is one this user may not delete; its owner can") +
           "; or --project-no NUMBER gives the import another number");
      return;
    }
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(folder, error);
    std::string by;
    if (NumberHeldByRefusedLink(folder))
      by = " by a link of user " + platform::UserName(platform::OwnerOf(folder).value_or(0)) + " (to " +
           platform::PathText(std::filesystem::read_symlink(folder, error)) + "), which this user never follows, " +
           project;
    else if (std::filesystem::is_symlink(status) && !std::filesystem::exists(folder, error))
      by = " by a link to a missing folder, " + project;
    else if (::access(folder.c_str(), R_OK | X_OK) != 0)
      by = " by a project this user may not read, " + project;
    Note("the project number is taken in " + platform::PathText(ProjectsFolder(root)) + by +
         ": --project-no NUMBER gives the import another one");
    return;
  }
}

}  // namespace kdxml_host
