// The four helpers through which the system reads and writes INI files
// (INIT.INI, 000.GC, GxZb.Gf, GxZb.QnSys, ztb.ini, Zjk.INI, scratch INI files). Texts are UTF-8 here
// and code page 936 on disk; the file rules are those of platform/ini.h (Windows private-profile
// rules). Each call reads the file once, does one operation and keeps nothing: every change is on
// disk when it returns. Callers pass full paths (Windows or Linux path texts).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The value of the key, cut to 2047 characters (UTF-16 units). When the file, the section or the key
// is missing, or the stored value is empty, the result is default_text: a key stored with nothing
// behind its "=" cannot be told from a missing one. Never fails; a missing file is not created.
std::string IniReadString(std::string_view file, std::string_view section, std::string_view key,
                          std::string_view default_text);

// Clears list, then adds one line "key=value" for each key of the section in file order (values cut
// as above, no default; a key repeated in the file gives a line per occurrence, each with the first
// value). A missing file or section leaves the list empty. Never fails.
void IniReadSection(std::string_view file, std::string_view section, std::vector<std::string>& list);

// Writes key=value into the section: an existing key replaced in place, a new key added to its section,
// a missing section appended, a missing file created. The empty value is written as "key=". When the
// section or the key is the empty text nothing happens (the file is neither touched nor created).
// A line break in the value is written as a blank. Throws platform::IniNameError for a key holding
// "=", a line break or a leading "[" (a section holding "]" or a line break), and
// platform::IniWriteError ("Unable to write to <file>") when the file cannot be written (read-only,
// missing folder). Neither is caught here.
void IniWriteString(std::string_view file, std::string_view section, std::string_view key,
                    std::string_view value);

// Removes the section's header and entry lines; the rest of the file stays byte for byte. An empty
// section name does nothing. Throws platform::IniWriteError when the file cannot be written.
void IniEraseSection(std::string_view file, std::string_view section);
