// The one look that finds a file or folder of a project (工程库.DB, 汇总库.DB, 000.GC, a unit folder …)
// whatever the ASCII case of its name, as the host's own file system does: "汇总库.db" stands for
// 汇总库.DB. Every reader and every writer asks it, so that a reader finds what a writer wrote and a
// writer replaces the entry that stands rather than make a second one beside it whose name differs only
// in case.
//
// Which entry stands for a name: the entry of exactly that name when there is one; else the entry whose
// name differs from it only in ASCII case, and where several do, the first of them in byte order ("000.Gc"
// before "000.gc"), so that every command takes the same one. With none the name stays as given: the
// canonical spelling of a file to make.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The entry of `names` (the entries of one folder, in any order) that stands for `name`, by the rule
// above; `name` itself when none does.
std::string EntryNameAmong(const std::vector<std::string>& names, std::string_view name);

// The name of the entry that stands for `name` in the open folder `folder` (any descriptor of it, O_PATH
// included): `name` when an entry of exactly that name stands there (no listing needed) or when none
// stands for it, or the folder cannot be listed. Never throws.
std::string EntryNameIn(int folder, std::string_view name);

// `folder` / the entry that stands for `name` in it, the folder reached by the opener (a folder the
// command holds is used as held); `folder` / `name` when the folder cannot be opened (missing, refused),
// so that the open that follows fails, or is refused, as it would have. Never throws.
std::filesystem::path EntryInAnyCase(const std::filesystem::path& folder, std::string_view name);

}  // namespace platform
