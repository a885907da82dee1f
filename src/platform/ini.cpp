/*
 * Reads and edits INI files as a list of lines, each holding its original bytes and line end
 * beside the decoded name and value. Lookups use the decoded parts, while writing joins the
 * original bytes, so lines that no edit touches go back unchanged. The Read functions load the
 * file afresh on each call. Writes go through UpdateIniFile, which checks the target, locks its
 * folder, loads the document, applies the change and stores the result if there is something to
 * store.
 */
#include "platform/ini.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "platform/shared_folders/file_replace.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"
#include "platform/text.h"

namespace platform {
namespace {

// Marks "not found" for line indexes; it equals std::string_view::npos.
constexpr std::size_t npos = static_cast<std::size_t>(-1);

bool IsIniBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1a';
}

// The result is a view into the argument, so the text must outlive it. A text of blanks alone
// gives an empty view.
std::string_view TrimIni(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsIniBlank(text[begin])) ++begin;
  while (end > begin && IsIniBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// A text as a C string carries it: up to its first NUL.
std::string_view CString(std::string_view text) { return text.substr(0, text.find('\0')); }

std::string Unquote(std::string_view value) {
  // One matching pair comes off, and only from the ends: "'a'" gives "a", while a lone quote or
  // two different quotes stay. The size test keeps a single quote from being taken as both ends.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return std::string(value.substr(1, value.size() - 2));
  return std::string(value);
}

// The section name as the guard accepts it (trimmed), or IniNameError.
std::string CheckedSection(std::string_view section) {
  // Trimming comes before the tests, so a line break at either end is dropped and only one inside
  // the name is refused.
  std::string name(TrimIni(CString(section)));
  if (name.empty()) throw IniNameError("INI section name is blank");
  if (name.find_first_of("\r\n") != std::string::npos)
    throw IniNameError("INI section name \"" + name + "\" holds a line break");
  if (name.find(']') != std::string::npos)
    throw IniNameError("INI section name \"" + name + "\" holds \"]\"");
  return name;
}

std::string CheckedKey(std::string_view key) {
  std::string name(TrimIni(CString(key)));
  if (name.empty()) throw IniNameError("INI key name is blank");
  if (name.find_first_of("\r\n") != std::string::npos)
    throw IniNameError("INI key \"" + name + "\" holds a line break");
  // MakeLine splits at the first "=": a key "a=b" with the value 1 would read back as the key "a"
  // with the value "b=1".
  if (name.find('=') != std::string::npos) throw IniNameError("INI key \"" + name + "\" holds \"=\"");
  // A key "[k" with the value "a]" would be written as "[k=a]", which MakeLine reads as a section
  // header.
  if (name.front() == '[') throw IniNameError("INI key \"" + name + "\" begins with \"[\"");
  return name;
}

// A value as it is written: every line break (CRLF, CR or LF) becomes one blank.
std::string GuardedValue(std::string_view value) {
  // A break left in the value would end the line early, and the rest would be read as a line of
  // its own.
  value = CString(value);
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\r' || value[i] == '\n') {
      // Skips the LF of a CRLF so that the pair gives one blank: "a\r\nb" becomes "a b", while
      // "a\n\nb" gets two blanks.
      if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
      out += ' ';
    } else {
      out += value[i];
    }
  }
  return out;
}

// The whole file in one read; a missing, unreadable or non-regular file is an empty document.
// Opened by the opener: a link of another user throws OpenRefused, naming it; anything but a file reads
// as missing, without waiting on a FIFO.
IniDocument LoadResolved(const fs::path& path) {
  const OpenedName opened = OpenName(path, O_RDONLY);
  // Only a refusal with EPERM throws; other failures to open go on to the empty document below.
  if (!opened.refusal.empty() && opened.error == EPERM) throw OpenRefused(opened.refusal);
  if (!opened) return {};
  return IniDocument::FromBytes(ReadToEnd(opened.descriptor.get()));
}

IniDocument LoadDocument(std::string_view file) { return LoadResolved(ResolvePath(CString(file))); }

// The checks the Windows call makes before it writes: the folder exists, the file is not a folder
// and not read-only. Throws IniWriteError with the caller's file name.
fs::path WritableTarget(std::string_view file) {
  std::string name(CString(file));
  fs::path path = ResolvePath(name);
  std::error_code ec;
  auto status = fs::status(path, ec);
  if (fs::exists(status)) {
    // A file counts as read-only when no write bit is set for owner, group or others: mode 0444 is
    // refused and 0644 passes. Whether this process may write is not asked here.
    constexpr auto kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (!fs::is_regular_file(status) || (status.permissions() & kWrite) == fs::perms::none)
      throw IniWriteError(std::string(file));
    return path;
  }
  fs::path folder = path.parent_path();
  // For a file that does not exist yet the folder must. A path without a folder part passes this
  // test, an empty name does not.
  if (name.empty() || (!folder.empty() && !fs::is_directory(folder, ec)))
    throw IniWriteError(std::string(file));
  return path;
}

// Replaces the file whole (WriteFileDurably): a reader, or a process stopped at any point, sees the
// old file or the new one, never a cut one.
void StoreDocument(std::string_view file, const fs::path& path, const IniDocument& document,
                   const std::function<void(const fs::path&)>& before_rename = {}) {
  if (!WriteFileDurably(path, document.ToBytes(), before_rename)) {
    // Copied at once, because building the exception makes calls that may change errno.
    const int error = errno;
    throw IniWriteError(std::string(file), error);
  }
}

}  // namespace

// The base class is initialised before the members, so ShownPath still reads the whole name before
// file_name_ takes it over. An error of 0 adds no reason to the message.
IniWriteError::IniWriteError(std::string file_name, int error)
    : std::runtime_error("Unable to write to " + ShownPath(file_name) +
                         (error != 0 ? ": " + SystemReasonText(error) : std::string())),
      file_name_(std::move(file_name)),
      error_(error) {}

// The limit counts UTF-16 units, not bytes: a common Chinese character takes 3 bytes in UTF-8 but
// 1 unit, so a text over the limit in bytes may still come back whole. If the cut would split a
// surrogate pair, the result is one unit shorter than the limit.
std::string CutIniValue(std::string_view value) {
  // A UTF-8 text never has fewer bytes than UTF-16 units: short texts need no counting.
  if (value.size() <= kIniValueLimit) return std::string(value);
  std::u16string wide = Utf8ToUtf16(value);
  if (wide.size() <= kIniValueLimit) return std::string(value);
  std::size_t cut = kIniValueLimit;
  if (wide[cut - 1] >= 0xD800 && wide[cut - 1] <= 0xDBFF) --cut;  // half of a pair
  return Utf16ToUtf8(std::u16string_view(wide).substr(0, cut));
}

// Expects one line without its line end. The raw bytes are kept as they came, and the name and
// value are copies, because the views used for parsing end with the decoded text.
IniDocument::Line IniDocument::MakeLine(std::string_view raw, std::string_view eol) {
  Line line;
  line.raw = std::string(raw);
  line.eol = std::string(eol);
  // Parsing runs on the decoded text: "[", "]" and "\\" can be the second byte of a code page 936
  // character, so the raw bytes cannot be searched for them.
  std::string text = Cp936ToUtf8(raw);
  std::string_view body = TrimIni(text);
  if (body.empty()) return line;
  if (body.front() == '[') {
    // The last "]" closes the header, so "[a]b] x" names the section "a]b" and the rest is passed
    // over. Without any "]" the line falls through and becomes an entry.
    std::size_t close = body.rfind(']');
    if (close != std::string_view::npos) {
      line.kind = Kind::kSection;
      line.name = std::string(TrimIni(body.substr(1, close - 1)));
      return line;
    }
  }
  line.kind = Kind::kEntry;
  // A line without "=" becomes an entry whose name is the whole text and whose value stays empty.
  // Comment lines beginning with ";" are entries too; Keys and Entries leave them out by their
  // first character.
  std::size_t equals = body.find('=');
  line.name = std::string(TrimIni(body.substr(0, equals)));
  if (equals != std::string_view::npos) line.value = std::string(TrimIni(body.substr(equals + 1)));
  return line;
}

IniDocument IniDocument::FromBytes(std::string_view bytes) {
  IniDocument document;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t lf = bytes.find('\n', pos);
    if (lf == std::string_view::npos) {
      document.lines_.push_back(MakeLine(bytes.substr(pos), ""));
      break;
    }
    // For "a\r\nb" the LF is at 2 and the end at 1, giving the text "a" with the line end CRLF;
    // "b" then becomes a last line with an empty line end. Testing lf > pos first avoids reading
    // before the start when the file begins with LF.
    std::size_t end = (lf > pos && bytes[lf - 1] == '\r') ? lf - 1 : lf;
    document.lines_.push_back(MakeLine(bytes.substr(pos, end - pos), bytes.substr(end, lf + 1 - end)));
    pos = lf + 1;
  }
  return document;
}

std::string IniDocument::ToBytes() const {
  std::size_t size = 0;
  // Adds up the sizes first so that the text is allocated once.
  for (const Line& line : lines_) size += line.raw.size() + line.eol.size();
  std::string bytes;
  bytes.reserve(size);
  for (const Line& line : lines_) {
    bytes += line.raw;
    bytes += line.eol;
  }
  return bytes;
}

// Returns the lines after the header as a half-open range, so the header itself is at first - 1.
// For the lines "[A]", "x=1", "[B]", section A gives 1 and 2. Only the first section of a name is
// found, and case is ignored for ASCII letters alone.
std::pair<std::size_t, std::size_t> IniDocument::FindSection(std::string_view name) const {
  std::string_view wanted = TrimIni(CString(name));
  if (wanted.empty()) return {npos, npos};
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind != Kind::kSection || !EqualsIgnoreAsciiCase(lines_[i].name, wanted)) continue;
    std::size_t last = i + 1;
    while (last < lines_.size() && lines_[last].kind != Kind::kSection) ++last;
    return {i + 1, last};
  }
  return {npos, npos};
}

std::size_t IniDocument::FindKey(std::size_t first, std::size_t last, std::string_view key) const {
  std::string_view wanted = TrimIni(CString(key));
  // A line such as "=5" has an empty name; a blank key must not match it.
  if (wanted.empty()) return npos;
  for (std::size_t i = first; i < last; ++i)
    if (lines_[i].kind == Kind::kEntry && EqualsIgnoreAsciiCase(lines_[i].name, wanted)) return i;
  return npos;
}

std::optional<std::string> IniDocument::Value(std::string_view section, std::string_view key) const {
  auto [first, last] = FindSection(section);
  if (first == npos) return std::nullopt;
  std::size_t at = FindKey(first, last, key);
  if (at == npos) return std::nullopt;
  // Quotes come off only here and in Entries; the line keeps them. A key with nothing after "="
  // gives an empty text, while a missing key gives nullopt.
  return Unquote(lines_[at].value);
}

bool IniDocument::HasSection(std::string_view section) const { return FindSection(section).first != npos; }

std::vector<std::string> IniDocument::Sections() const {
  std::vector<std::string> names;
  for (const Line& line : lines_) {
    if (line.kind != Kind::kSection || line.name.empty()) continue;
    bool seen = false;
    // Compared as FindSection does, so "[Main]" followed by "[MAIN]" gives one name, in the first
    // spelling.
    for (const std::string& name : names) seen = seen || EqualsIgnoreAsciiCase(name, line.name);
    if (!seen) names.push_back(line.name);
  }
  return names;
}

std::vector<std::string> IniDocument::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  auto [first, last] = FindSection(section);
  if (first == npos) return keys;
  for (std::size_t i = first; i < last; ++i) {
    const Line& line = lines_[i];
    // A key that is repeated is listed each time it occurs, unlike in Entries.
    if (line.kind == Kind::kEntry && !line.name.empty() && line.name.front() != ';')
      keys.push_back(line.name);
  }
  return keys;
}

std::vector<std::pair<std::string, std::string>> IniDocument::Entries(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  auto [first, last] = FindSection(section);
  if (first == npos) return entries;
  std::unordered_set<std::string> seen;
  for (std::size_t i = first; i < last; ++i) {
    const Line& line = lines_[i];
    if (line.kind != Kind::kEntry || line.name.empty() || line.name.front() == ';') continue;
    // Lowering ASCII letters matches the comparison in FindKey, so each pair holds the value that
    // Value gives for that key.
    if (!seen.insert(AsciiLower(line.name)).second) continue;  // a repeated key: the first one holds
    entries.emplace_back(line.name, Unquote(line.value));
  }
  return entries;
}

// Returns whether the document changed, which UpdateIniFile uses to decide on writing. The names
// are checked before any line is touched, so a refused name leaves the document as it was.
bool IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  std::string section_name = CheckedSection(section);
  std::string key_name = CheckedKey(key);
  std::string text = GuardedValue(value);
  auto [first, last] = FindSection(section_name);
  if (first == npos) {
    // Without a line end on the last line, the new header would be joined to it.
    if (!lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = "\r\n";
    lines_.push_back(MakeLine(Utf8ToCp936("[" + section_name + "]"), "\r\n"));
    lines_.push_back(MakeLine(Utf8ToCp936(key_name + "=" + text), "\r\n"));
    return true;
  }
  if (std::size_t at = FindKey(first, last, key_name); at != npos) {
    Line& line = lines_[at];
    // The key keeps the file's spelling, but blanks around "=" are not kept: setting 1 over "Key =
    // 1" writes "Key=1" and counts as a change.
    std::string raw = Utf8ToCp936(line.name + "=" + text);
    if (raw == line.raw) return false;
    // MakeLine copies the line end into a new line before the assignment replaces the old one it
    // was read from.
    line = MakeLine(raw, line.eol);
    return true;
  }
  std::size_t after = first;  // right after the last non-blank line of the section (or its header)
  // Blank lines before the next header stay below the new entry. With "[A]", "x=1", a blank line
  // and "[B]", first is 1, last is 3 and after becomes 2, so the entry goes right under "x=1".
  for (std::size_t i = first; i < last; ++i)
    if (lines_[i].kind != Kind::kBlank) after = i + 1;
  // The range starts after a header, so after is at least 1 and this index exists. The line may be
  // the last of the file, without a line end.
  if (lines_[after - 1].eol.empty()) lines_[after - 1].eol = "\r\n";
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after),
                MakeLine(Utf8ToCp936(key_name + "=" + text), "\r\n"));
  return true;
}

bool IniDocument::EraseSection(std::string_view section) {
  bool erased = false;
  for (;;) {
    // Searched anew each time, because erasing shifts the indexes and a file may repeat the
    // section. A blank name finds nothing and gives false, where SetValue throws.
    auto [first, last] = FindSection(section);
    if (first == npos) break;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first - 1),
                 lines_.begin() + static_cast<std::ptrdiff_t>(last));
    erased = true;
  }
  return erased;
}

// Values taken from this document are not cut to kIniValueLimit; ReadIniValue and ReadIniEntries
// do that. One loaded document also serves several lookups without reading the file again.
IniDocument LoadIniDocument(std::string_view file) { return LoadDocument(file); }

std::optional<std::string> ReadIniValue(std::string_view file, std::string_view section,
                                        std::string_view key) {
  auto value = LoadDocument(file).Value(section, key);
  // The cut comes after the quotes are removed, so they do not count towards the limit.
  if (value) *value = CutIniValue(*value);
  return value;
}

std::vector<std::string> ReadIniKeys(std::string_view file, std::string_view section) {
  return LoadDocument(file).Keys(section);
}

std::vector<std::pair<std::string, std::string>> ReadIniEntries(std::string_view file,
                                                                std::string_view section) {
  auto entries = LoadDocument(file).Entries(section);
  for (auto& entry : entries) entry.second = CutIniValue(entry.second);
  return entries;
}

std::vector<std::string> ReadIniSections(std::string_view file) { return LoadDocument(file).Sections(); }

void UpdateIniFile(std::string_view file, const std::function<bool(IniDocument&)>& change, bool create,
                   const std::function<void(const fs::path& written)>& before_rename) {
  // Checked before the change is known, so a read-only file throws even if the change would have
  // altered nothing.
  const fs::path path = WritableTarget(file);
  // Taken before the file is read and held until the function returns, so another update that
  // takes the same lock cannot write between this read and this store.
  const FolderLock lock(path.parent_path());
  std::error_code ec;
  const bool existed = fs::exists(path, ec);
  IniDocument document = LoadResolved(path);
  // The change runs first in either case. When it reports nothing changed, the file is stored only
  // if create is set and the file was missing. An exception from it leaves the file as it was.
  if (change(document) || (create && !existed)) StoreDocument(file, path, document, before_rename);
}

void WriteIniValue(std::string_view file, std::string_view section, std::string_view key,
                   std::string_view value) {
  // Names first: a refused name leaves the file untouched and is not a write error.
  CheckedSection(section);
  // Called only for the exception; SetValue checks and trims the names again for its own use.
  CheckedKey(key);
  UpdateIniFile(file, [&](IniDocument& document) { return document.SetValue(section, key, value); }, true);
}

void EraseIniSection(std::string_view file, std::string_view section) {
  // If the section is not there, EraseSection gives false and an existing file is not rewritten.
  UpdateIniFile(file, [&](IniDocument& document) { return document.EraseSection(section); });
}

}  // namespace platform
