// The five functions through which a host talks to the plug-in. Texts are zero-terminated byte strings
// in code page 936; a null pointer counts as the empty text. No exception ever leaves them: a failure
// met inside is shown to the user through the UI layer and the function returns as documented.
#pragma once

#include <cstdint>

#define KDXML_EXPORT __attribute__((visibility("default")))

extern "C" {

// Takes the host's window as the owner of the library's windows and loads the settings from the
// program folder base_folder (the host executable's folder when empty): makes "C:\Temp" and the
// folders TMP, 用户文件 and 备份文件 of the program folder.
KDXML_EXPORT void KdXml_InitVar(std::uint32_t host_window, const char* base_folder);

// The host's projects folder and current project changed. text1, text2, text5 and value6 are not used.
// Harmless before KdXml_InitVar.
KDXML_EXPORT void KdXml_RefreshVar(const char* text1, const char* text2, const char* user_files_dir,
                                   const char* project_name, const char* text5, std::int32_t value6);

// Opens the electronic-bid window over the host's current project, working in the program folder.
// Shows nothing when the host has no current project. Returns 1.
KDXML_EXPORT std::int32_t KdXml_Pb();

// Opens the electronic-bid window at (left, top) for the program folder root_folder (ending with a
// separator); host_version 17 makes it a V17 host. When the window closes, marks [工程文件] 招标文件=1
// in the 000.GC of the window's project (the one imported, else the host's current one) when that
// file exists. Returns 1.
KDXML_EXPORT std::int32_t Zj_Xml(std::uint32_t host_window, const char* root_folder,
                                 std::int32_t host_version, std::int32_t left, std::int32_t top);

// Imports the control-price exchange file into the project folder with no window (a V17 host).
// `ignored` is not used. Returns 1.
KDXML_EXPORT std::int32_t Zj_XmlTb(std::int32_t ignored, const char* root_folder, const char* exchange_file,
                                   const char* project_folder);

}  // extern "C"
