// The demo host installation: a program folder holding what the plug-in reads of its host.
//
//   INIT.INI                      settings ([软件设置])
//   集成工具/GxZb.QnSys            the mapping file
//   集成工具/ztb.ini               the hand-off file the export names its written file in (empty), made
//                                 here so that no export has to make it (with its own user's umask)
//   集成工具/PXmlC.exe             the stand-in of the external converter (converter_stand_in.h)
//   工作库/工程库.DB               the template work database
//   定额_建筑2013/建筑2013.DB      the quota library of the catalog's quota standard
//   Zjk.INI                       the reference solutions of the pre-check
//   ztb.db                        the staging template of the browse windows
//   用户文件/, 备份文件/           the projects and backup folders (empty)
//   TMP/                          the host's scratch folder, which holds the browse windows' staging
//                                 folders (empty)
#pragma once

#include <filesystem>
#include <vector>

#include "hostgen/common/ini_text.h"

namespace hostgen {

// Files of the installation relative to its program folder.
inline constexpr const char* kInitIniFile = "INIT.INI";
inline constexpr const char* kMappingFile = "集成工具/GxZb.QnSys";
inline constexpr const char* kHandOffFile = "集成工具/ztb.ini";
inline constexpr const char* kTemplateWorkDbFile = "工作库/工程库.DB";
// The folders the host makes in its program folder as it starts (the projects, the scratch folder of
// the staging folders, the backups), made with the installation so that a user who may not write the
// program folder's top finds them there.
inline constexpr const char* kInstallationFolders[] = {"TMP", "用户文件", "备份文件"};

// The settings file of an installation in root: its projects folder is root's 用户文件.
std::vector<IniSection> InitIniSections(const std::filesystem::path& root);

// Writes the whole installation into root, creating it when missing and replacing the files it
// writes; an INIT.INI that is there already gets the generator's keys and keeps its other lines, and a
// ztb.ini that is there already (or anything else at its name) is left as it is: it names the last file
// handed to the converter, which may still be reading it.
// Throws std::runtime_error naming the file that could not be written.
void WriteHostInstallation(const std::filesystem::path& root);

// Writes a new installation into root, a missing or empty folder, as one step: the installation is
// built in a private folder beside root (".<name>.kdxml-init<pid>-XXXXXX", its settings naming root)
// and renamed into place. On a failure, and on a stop by SIGINT or SIGTERM, the private folder is
// removed and root is as it was; a private folder that a killed process left is removed by the next
// run. Throws HostgenError naming what could not be written and why.
void InstallHost(const std::filesystem::path& root);

// Whether root holds a host installation: its settings file INIT.INI.
bool IsHostInstallation(const std::filesystem::path& root);

}  // namespace hostgen
