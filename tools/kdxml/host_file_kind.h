// The kind of an exchange file as its root says it (the regional standard's 建设项目 and its 文件类型,
// or the national standard's ConstructionProject), so that the host can say when a command was given a
// file of another kind than it takes. The system itself takes the file as its Parts say; the host only
// adds a note.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kdxml_host {

enum class FileKind {
  kTender,        // 建设项目, 文件类型 0
  kBid,           // 建设项目, 文件类型 1
  kControlPrice,  // 建设项目, 文件类型 2
  kRegional,      // 建设项目 with another 文件类型
  kNational,      // ConstructionProject
  kOther,         // an XML document of another root, or no XML document: a project archive, say
  kUnreadable,    // no regular file to read
};

// The kind of the file at `path` from its root element's name and attributes (only the start of the
// file is read).
FileKind ExchangeFileKind(std::string_view path);

// "a tender file (文件类型 0)", "a national-standard file (ConstructionProject)" ...
std::string KindText(FileKind kind);

// Notes (on stderr, "kdxml: ...") when the file is an exchange file of a kind none of `expected`
// names: the kind found and the kind expected ("a tender file"). Files that cannot be read are left
// to the command's own message. True when it noted so.
bool NoteUnexpectedKind(std::string_view path, std::initializer_list<FileKind> expected, std::string_view role);

}  // namespace kdxml_host
