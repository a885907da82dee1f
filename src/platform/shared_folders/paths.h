// Windows paths as the system builds them, mapped onto the Linux file system.
//
// "C:\Temp\x.db" -> the folder of drive C (setting KDXML_DRIVE_C, else KDXML_DRIVES_DIR/c, else
// <temp>/kdxml-drives/c) + "Temp/x.db". Backslashes become slashes. Each component is matched
// against what exists on disk without regard to ASCII case, as Windows does ("TMP" finds "Tmp",
// "000.GC" finds "000.gc"); a component that does not exist keeps the spelling given, which is the
// canonical spelling of new files. Absolute Linux paths ("/tmp/x") are taken as they are; relative
// paths are relative to the current folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

namespace fs = std::filesystem;

// The Linux path of a Windows or Linux path text (UTF-8).
fs::path ResolvePath(std::string_view path);

// The folder that stands for a drive letter (upper or lower case).
fs::path DriveFolder(char letter);

// Small wrappers that resolve their argument first and never throw.
bool FileExists(std::string_view path);       // a regular file (or a link to one)
bool DirectoryExists(std::string_view path);  // a folder (or a link to one)
bool PathExists(std::string_view path);       // anything
// Creates the folder with all missing parents; true when it exists afterwards, else false with errno
// saying why.
bool MakeDirectories(std::string_view path);
// Creates one folder level (the parent must exist); true when it exists afterwards, else false with
// errno saying why.
bool MakeDirectory(std::string_view path);
// The permissions a folder made now gets: 0777 less the process's umask.
unsigned UsualFolderMode();

// Whole-file read and write of bytes; false/empty on failure.
bool ReadFileBytes(std::string_view path, std::string& bytes);
bool WriteFileBytes(std::string_view path, std::string_view bytes);

// Text of a path for messages and for joining: the UTF-8 form of a fs::path.
std::string PathText(const fs::path& path);

// A path as a message shows it to the user: the real path of this machine that a Windows or Linux
// path text stands for (ResolvePath), absolute (not shortened: ".." stays) and with one separator
// throughout: "用户文件\2\41\000.GC" under the program folder /opt/host reads
// "/opt/host/用户文件/2/41/000.gc" when the file is spelled so on disk. Never throws: a path that
// cannot be made absolute is shown as it resolves.
std::string ShownPath(std::string_view path);

// True when name is one plain name to be made inside a parent folder: not empty, not "." or "..",
// no slash, backslash, colon (drive) or control character.
bool IsPlainName(std::string_view name);

// True when path lies strictly inside root (root itself is not inside) (both made absolute and lexically
// normal; links are not followed).
bool IsInside(const fs::path& path, const fs::path& root);

}  // namespace platform
