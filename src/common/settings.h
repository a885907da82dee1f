// The process-wide settings that the host hands over through the exports, held for as long as the
// library is loaded. Texts are UTF-8 (the exports convert the host's code page 936 at the boundary);
// folders carry no trailing separator. All are empty (0) until the host sets them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

extern std::string BaseDir;             // the program folder
extern std::string UserFilesDir;        // the host's folder of projects (no operation reads it)
extern std::string TempDir;             // BaseDir + "\Tmp"
extern std::string CurrentProjectName;  // folder name (project number) of the host's current project

// The host window that owns every window of the library; 0 when none does.
extern std::uintptr_t ApplicationHandle;

// The folder of the host's executable: the one a host declared (SetHostExeFolder), else the folder of
// the running executable. No trailing separator.
std::string HostExeFolder();
// Declares the host's executable folder (the command-line host declares its program folder); the empty
// text goes back to the folder of the running executable.
void SetHostExeFolder(std::string folder);

// Loads the settings from the program folder (the host executable's folder when base_folder is empty):
// BaseDir, UserFilesDir ([软件设置] 工程目录 of BaseDir + "\INIT.INI", else BaseDir + "\用户文件"),
// TempDir; then makes "C:\Temp", BaseDir + "\TMP", "\用户文件" and "\备份文件" with their parents, and registers
// the program's folders as the places DeleteTree may delete in. A missing INIT.INI gives the defaults.
// Never throws for a folder that cannot be made.
void LoadSettings(std::string_view base_folder);

// The host's projects folder and current project changed: sets UserFilesDir and CurrentProjectName and
// makes TempDir again. Before LoadSettings TempDir is empty and no folder is made.
void RefreshSettings(std::string_view user_files_dir, std::string_view project_name);
