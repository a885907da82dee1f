// A journal beside a database that is not used with it, told by name and why. The data layer never
// uses another user's journal (platform/db/side_files.h, in the data layer's own words) and cannot read a
// database whose journal is none (a file that does not begin as one does) without first throwing it
// away: a command that cannot read a database for either says so, naming the journal, instead of a
// database that "cannot be opened" or "was never recalculated".
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// "the journal PATH is not used: it is another user's (owner b), who may not write the database" ("…: it
// is no file (a FIFO of user b)", "…: its database is missing", "…: it is not a journal"), with who may
// remove it ("; this user may remove it", "; user b (its owner) or the administrator may remove it"), for
// the journal of `database` (its "-journal"), whether or not the database is there; nullopt when none is
// there, or when it is one the database may be read with.
std::optional<std::string> UnusedJournalText(std::string_view database);

// UnusedJournalText of the first of `databases` whose journal is not used; nullopt when none has one.
// A command that opens these databases asks it before its first change.
std::optional<std::string> FirstUnusedJournal(std::span<const std::filesystem::path> databases);

// `message`, followed by "（" + UnusedJournalText + "）" when the database has a journal that is not
// used; `message` alone otherwise.
std::string WithUnusedJournal(std::string_view message, std::string_view database);
