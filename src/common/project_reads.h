// What a command that opens a project reads there, judged once, before the command reads or changes
// anything, by every command that opens one (the host's commands, through ExistingProject, and the
// conversion's upgrade alike): another user's link, a FIFO or a folder where a file is read, and a
// journal of one of its databases (there or missing) that the data layer would not use.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/shared_folders/change_rights.h"

// The units the project's records list: the 工程号 of the unit rows of its 汇总库.DB (项目_工程汇总 and
// 项目_工程项目). Empty when it lists none, or cannot be read.
std::set<std::string> UnitsListed(const std::filesystem::path& project);

// A unit the project's tree lists: a row of 工程项目 of the project's 工程库.DB that has a 工程号.
struct TreeUnit {
  std::string folder;  // 工程号: the unit's folder inside the project folder
  std::string name;    // 工程名称
};

// The units the tree of the project in `project` lists, in tree order, whatever each 工程号 holds;
// read-only. Empty when the project has no tree (its work database or table missing); a tree that cannot
// be read raises the database's error.
std::vector<TreeUnit> UnitsOfTree(const std::filesystem::path& project);

// What a command that opens the project in `project` reads there, for a check before its first change
// that none of it is another user's link or anything but what is read: the project's 000.GC, 汇总库.DB
// and 工程库.DB, and each unit folder the project's records list (its tree, UnitsOfTree, or its summary,
// UnitsListed) with the same three files in it. Nothing else of the project's folder is looked at: a
// folder its records do not list (a user's copy of a unit) is no unit's, whatever it holds.
std::vector<platform::PlannedChange> ProjectReads(const std::filesystem::path& project);

// Why the project `number` in `project` is not opened, before anything of it is read: one of `reads` is
// never read (ProjectReadsRefusal: "project R (owner a) is not opened: …; nothing was changed"), or a
// database among them, there or missing, has a journal that is not used (UnusedJournalText: "the summary of
// project R cannot be read: the journal …/R/汇总库.DB-journal is not used: it is another user's (owner b),
// who may not write the database; this user may remove it; nothing was changed", "the database PATH of
// project R cannot be read: …"). nullopt when it may be read.
std::optional<std::string> ProjectOpenRefusal(const std::filesystem::path& project, const std::string& number,
                                              std::span<const platform::PlannedChange> reads);
// The same for what every command reads of the project (ProjectReads).
std::optional<std::string> ProjectOpenRefusal(const std::filesystem::path& project, const std::string& number);

// The same for a command that replaces the project (a re-import), which sets its summary aside with the
// summary's journals and makes it afresh: a journal of the summary that is this user's own file (a
// leftover, or one that holds no journal) goes aside with it and is passed over here; every other journal
// is judged as above (another user's beside the summary included: it is never set aside as this user's).
std::optional<std::string> ReplacedProjectOpenRefusal(const std::filesystem::path& project,
                                                      const std::string& number);

// The first unit the project's records list (UnitsListed) whose folder is not there to be read as that
// unit: "project R lacks its unit 11: …/R/11 is missing; nothing was changed" (or "is no folder", "holds
// no 000.GC"). nullopt when every listed unit is there (or the records list none).
std::optional<std::string> MissingListedUnit(const std::filesystem::path& project, const std::string& number);
