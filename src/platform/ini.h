// INI files with the rules of the Windows private-profile functions (GetPrivateProfileStringW,
// WritePrivateProfileStringW), on a reader and writer of our own. Files are code page 936 on disk;
// every text crossing this interface is UTF-8.
//
// Reading rules:
// - A line is cut at LF; a CR before the LF and blanks (space, tab, CR, VT, FF, Ctrl-Z) around
//   names and values are dropped.
// - A line whose first non-blank character is "[" and that holds a "]" opens a section; its name is
//   the text between the "[" and the last "]", trimmed. Lines before the first section belong to no
//   section and cannot be addressed.
// - Any other non-blank line is an entry: the key is the text before the first "=", the value the
//   text after it, both trimmed; a line without "=" is a key with the empty value. A value wrapped in
//   one pair of matching quotes (" or ') comes back without them.
// - Section and key names match without regard to ASCII case; the first matching section and, in it,
//   the first matching key win. Keys whose name begins with ";" (comments) can be read by name but
//   are never listed.
//
// Writing rules:
// - An existing key is replaced in place (its line becomes key "=" value, with the key spelled as in
//   the file); a new key goes right after the last non-blank line of its section; a missing section is
//   appended at the end of the file; a missing file is created. Lines we write end in CRLF; every
//   other line keeps its bytes and its own line end.
// - Guard: a line break in a value is written as one blank; a key holding "=", a line break or a
//   leading "[", and a section holding "]" or a line break, are refused (IniNameError), so a value or a
//   name can never forge another key or section. Section and key names are trimmed; a blank one is
//   refused too. Texts are taken up to their first NUL character, as C strings are.
// - A file is "read-only" when none of its write permission bits is set (the Windows read-only
//   attribute); writing to it, or into a folder that is missing, fails with IniWriteError even for
//   root. The file is replaced whole: the new bytes go to a temporary file in the same folder, reach
//   the disk and are renamed over the old file (which keeps its mode), and the folder is synced, so a
//   reader or a stopped process sees the old file or the new one, never a cut one.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The longest value a read gives back, in UTF-16 units as the Windows wide API counts: the platform's
// INI class reads through a buffer of 2048 characters, terminator included.
inline constexpr std::size_t kIniValueLimit = 2047;

// The platform's INI write error: a write or an erase that the file system refused. The message is
// "Unable to write to <path>", with the real path of the file (ShownPath), followed by ": " and the
// operating system's reason in the system's words when the disk refused the write (`error`, an errno:
// SystemReasonText's "磁盘空间不足", "磁盘为只读", ...); file_name() is the name as the caller gave it.
class IniWriteError : public std::runtime_error {
 public:
  explicit IniWriteError(std::string file_name, int error = 0);
  const std::string& file_name() const { return file_name_; }
  // The errno of the refused write; 0 when the file was refused before any write (read-only, missing
  // folder, a folder in its place).
  int error() const { return error_; }

 private:
  std::string file_name_;
  int error_ = 0;
};

// A section or key name that the write guard refuses; the message names the name and the problem.
class IniNameError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The value cut to its first kIniValueLimit UTF-16 units (a surrogate pair is never split: a cut that
// would leave half of one drops the half).
std::string CutIniValue(std::string_view value);

// One INI file held in memory: the lines as they are on disk, each with its parsed form.
class IniDocument {
 public:
  IniDocument() = default;

  // Parses code page 936 bytes. Never fails: every byte sequence is some document.
  static IniDocument FromBytes(std::string_view cp936);
  // The document as code page 936 bytes (untouched lines byte for byte as they were read).
  std::string ToBytes() const;

  // The value of the first matching key of the first matching section (trimmed, quotes removed,
  // not cut); nullopt when the section or the key is missing or either name is blank.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  bool HasSection(std::string_view section) const;
  // The names of the sections in file order (a name repeated in the file is given once).
  std::vector<std::string> Sections() const;
  // The keys of the first matching section in file order, duplicates included, comments (";") and
  // entries with an empty key left out. Empty when the section is missing.
  std::vector<std::string> Keys(std::string_view section) const;
  // The section as key/value pairs in file order, each key once (a repeated key is given once, with
  // the value a read of that key gives: its first). Values are not cut.
  std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

  // Writes key = value into the section by the writing rules above; true when the document changed.
  // Throws IniNameError for a name the guard refuses.
  bool SetValue(std::string_view section, std::string_view key, std::string_view value);
  // Removes every section of that name (header and entry lines); true when one was removed. A blank
  // name removes nothing.
  bool EraseSection(std::string_view section);

 private:
  enum class Kind { kBlank, kSection, kEntry };
  struct Line {
    std::string raw;  // bytes without the line end
    std::string eol;  // "\r\n", "\n" or "" (last line without a line end)
    Kind kind = Kind::kBlank;
    std::string name;   // section or key name, trimmed, UTF-8
    std::string value;  // entry value, trimmed, quotes kept, UTF-8
  };
  // [first, last) line indexes of the body of the first section of that name; first == npos if none.
  std::pair<std::size_t, std::size_t> FindSection(std::string_view name) const;
  std::size_t FindKey(std::size_t first, std::size_t last, std::string_view key) const;
  static Line MakeLine(std::string_view raw, std::string_view eol);

  std::vector<Line> lines_;
};

// One call = one read of the whole file, one operation, nothing kept open or cached. The path is a
// Windows or Linux path text, resolved by ResolvePath. Reads never fail: a missing or unreadable file
// reads as an empty one.

// The whole file as a document (one read); an empty document when the file is missing or unreadable.
IniDocument LoadIniDocument(std::string_view file);

// The value (cut to kIniValueLimit), or nullopt when the file, section or key is missing.
std::optional<std::string> ReadIniValue(std::string_view file, std::string_view section,
                                        std::string_view key);
// The keys of a section in file order (see IniDocument::Keys); empty when the file or section is missing.
std::vector<std::string> ReadIniKeys(std::string_view file, std::string_view section);
// The keys of a section with the value a read of each gives (cut), each key once, in file order.
std::vector<std::pair<std::string, std::string>> ReadIniEntries(std::string_view file,
                                                                std::string_view section);
// Every section name of the file in file order.
std::vector<std::string> ReadIniSections(std::string_view file);

// Writes the entry (see IniDocument::SetValue), creating the file when it is missing. Throws
// IniNameError for a refused name (before touching the file) and IniWriteError when the file cannot be
// written: its folder is missing, it is read-only, it is a folder, or the write fails.
void WriteIniValue(std::string_view file, std::string_view section, std::string_view key,
                   std::string_view value);
// One read-modify-write of the file: the document read, `change` applied, and the file replaced when
// `change` returns true (or the file was missing and `create` is set). The folder's lock (FolderLock) is
// held from the read to the rename, so two processes changing one file at once each see the other's
// change. Throws IniWriteError as WriteIniValue does; what `change` throws leaves the file untouched.
// `before_rename` is called with the new file written beside the old one just before it takes its place
// (WriteFileDurably); what it throws leaves the file untouched too.
void UpdateIniFile(std::string_view file, const std::function<bool(IniDocument&)>& change,
                   bool create = false,
                   const std::function<void(const std::filesystem::path& written)>& before_rename = {});
// Removes the section from the file. A missing file stays missing. Throws IniWriteError when the file
// could not be written (a missing folder, a read-only file, a folder in its place), also when the
// section was not there, as the Windows call refuses an erase it cannot write.
void EraseIniSection(std::string_view file, std::string_view section);

}  // namespace platform
