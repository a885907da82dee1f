// What an entry of a project or of the program folder stands for, so that a refusal that meets another
// user's entry there says so and never sends the user to remove it (platform::EntryRole).
#pragma once

#include <filesystem>
#include <optional>

#include "platform/shared_folders/entry_roles.h"

// The role of `entry`, `program_folder` being the program folder (empty when none is known): the mapping
// file 集成工具/GxZb.QnSys, the converter 集成工具/PXmlC.exe and the other entries of 集成工具, the program
// folder's own; a folder or a link at a name of its 用户文件, a project of that entry's owner; an entry of
// a project folder (one that holds 000.GC or an import's mark), a unit of it or a file of it or of one of
// its units. nullopt for any other.
std::optional<platform::EntryRole> HostEntryRole(const std::filesystem::path& program_folder,
                                                 const std::filesystem::path& entry);

// Makes HostEntryRole on `program_folder` the role finder of every refusal (platform::SetEntryRoleFinder).
void KnowHostEntryRoles(const std::filesystem::path& program_folder);
