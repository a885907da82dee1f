#include "kdxml/host_file_kind.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "kdxml/host_hints.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/readable_file.h"
#include "platform/xml.h"

namespace kdxml_host {

namespace {

// The root's start tag lies within the first bytes of an exchange file.
constexpr std::size_t kHeadBytes = 64 * 1024;

// The start of the file up to the end of its root element's start tag, the tag made empty
// ("<建设项目 ... />"): a document of the root alone. Empty when the head holds no start tag.
std::string RootOnly(const std::string& head) {
  std::size_t at = 0;
  while ((at = head.find('<', at)) != std::string::npos) {
    if (head.compare(at, 2, "<?") == 0 || head.compare(at, 2, "<!") == 0) {
      const std::size_t end = head.compare(at, 4, "<!--") == 0 ? head.find("-->", at) : head.find('>', at);
      if (end == std::string::npos) return {};
      at = end + 1;
      continue;
    }
    char quote = 0;
    for (std::size_t i = at + 1; i < head.size(); ++i) {
      const char c = head[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        std::string document = head.substr(0, i);
        if (!document.ends_with('/')) document += '/';
        return document + '>';
      }
    }
    return {};
  }
  return {};
}

}  // namespace

FileKind ExchangeFileKind(std::string_view path) {
  // Only a regular file is read, opened by the platform's opener: a FIFO would block, a folder has
  // nothing to read, and a link of another user is refused naming it.
  const platform::Descriptor in(platform::OpenRegularFile(path));
  if (!in) return FileKind::kUnreadable;
  std::string head(kHeadBytes, '\0');
  std::size_t got = 0;
  for (ssize_t now = 1; got < head.size() && now > 0;) {
    now = ::read(in.get(), head.data() + got, head.size() - got);
    if (now < 0 && errno == EINTR) now = 1;
    else if (now > 0) got += static_cast<std::size_t>(now);
  }
  head.resize(got);
  const std::string root_only = RootOnly(head);
  platform::xml::Document document;
  if (root_only.empty() || !document.LoadBytes(root_only)) return FileKind::kOther;
  const platform::xml::Node root = document.Root();
  if (root.Name() == "ConstructionProject") return FileKind::kNational;
  if (root.Name() != "建设项目") return FileKind::kOther;
  const std::string_view type = root.AttributeValue("文件类型");
  if (type == "0") return FileKind::kTender;
  if (type == "1") return FileKind::kBid;
  if (type == "2") return FileKind::kControlPrice;
  return FileKind::kRegional;
}

std::string KindText(FileKind kind) {
  switch (kind) {
    case FileKind::kTender: return "a tender file (文件类型 0)";
    case FileKind::kBid: return "a bid file (文件类型 1)";
    case FileKind::kControlPrice: return "a control-price file (文件类型 2)";
    case FileKind::kRegional: return "a regional-standard file of no known 文件类型";
    case FileKind::kNational: return "a national-standard file (ConstructionProject)";
    case FileKind::kOther: return "no exchange file";
    case FileKind::kUnreadable: break;
  }
  return "no file";
}

bool NoteUnexpectedKind(std::string_view path, std::initializer_list<FileKind> expected, std::string_view role) {
  const FileKind found = ExchangeFileKind(path);
  if (found == FileKind::kUnreadable || std::find(expected.begin(), expected.end(), found) != expected.end())
    return false;
  std::string wanted;
  for (const FileKind kind : expected) {
    if (!wanted.empty()) wanted += " or ";
    wanted += KindText(kind);
  }
  Note(std::string(path) + " is " + KindText(found) + ", where " + std::string(role) + " takes " + wanted);
  return true;
}

}  // namespace kdxml_host
