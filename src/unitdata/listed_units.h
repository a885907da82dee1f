// A project's units are the units its tree lists (工程项目 of the project's 工程库.DB): every command that
// reads or writes units reaches their folders by that list, never by a search of the project's folder,
// and refuses before its first change a listed unit whose folder cannot be taken for the unit's.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/project_reads.h"

namespace xml_export {

// 工程号 (the unit's folder inside the project folder) and 工程名称.
using ListedUnit = ::TreeUnit;

// The units of the tree of the project in `project_dir`, in tree order, each row with a 工程号, whatever
// it holds (one that is no plain folder name is told by UnitFolderNameFault); read-only. Empty when the
// project has no tree (its work database or table missing); a tree that cannot be read raises the
// database's error.
std::vector<ListedUnit> ListedUnitsOf(const std::filesystem::path& project_dir);

// Why the listed unit's 工程号 cannot be taken for a folder of the project: it is no plain folder name
// ("../x", an absolute path, "51/../../x"), which would name a folder elsewhere or none: "单位工程 ../x
// (name): unit folder name ../x is not a plain name; …". nullopt for a plain name. Every reader of the
// tree's units judges the name by this, before it reads or changes anything.
std::optional<std::string> UnitFolderNameFault(const ListedUnit& unit);

// Why the folder of the listed unit cannot be taken for the unit's, naming the unit ("单位工程 51
// (name)") and the folder: a 工程号 that is no plain folder name (UnitFolderNameFault); none at its name (removed or moved away); something else than a folder there;
// a folder of another user's (neither this user's, the administrator's nor the project folder's owner's,
// and not of the group the project folder lets write it); a folder without the unit's archive 000.GC
// ("单位工程档案文件不存在", emptied or put in the unit's place). A link of another user's on the way is
// told by the opener's refusal. nullopt when the folder is the unit's.
std::optional<std::string> UnitFolderFault(const std::filesystem::path& project_dir, const ListedUnit& unit);

// The first fault of the project's listed units, in tree order (UnitFolderFault); nullopt when every
// listed unit's folder is the unit's, or the project has no tree to list them (or one that cannot be
// read: the reader that needs it tells that).
std::optional<std::string> FirstUnitFolderFault(const std::filesystem::path& project_dir);

// The first listed unit whose 工程号 is no plain folder name (UnitFolderNameFault), in tree order: for a
// reader that reaches the unit folders its own way and judges nothing else of them. nullopt as
// FirstUnitFolderFault.
std::optional<std::string> FirstUnitFolderNameFault(const std::filesystem::path& project_dir);

// The first listed unit whose folder is a folder of another user's put in the place of the unit's own, in
// tree order, told as UnitFolderFault tells it ("单位工程 51 (name): …/GP/51 is a folder of user b, put in
// the place of the unit's own: …" and who may remove it); nullopt when none is, or the tree cannot be
// read. Every command that opens the project asks it before it reads or changes anything, so such a
// folder is told by this one text, never as a folder this user lacks the rights to write, nor packed or
// upgraded as the unit. Never throws.
std::optional<std::string> FirstForeignUnitFolder(const std::filesystem::path& project_dir);

}  // namespace xml_export
