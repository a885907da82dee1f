#include "platform/xml_outline.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/readable_file.h"
#include "platform/text.h"
#include "platform/xml_arena.h"

namespace platform::xml {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

// A set of bytes looked up by table: the scan passes every byte of the file, and find_first_of
// searches its set once per byte.
class ByteSet {
 public:
  constexpr explicit ByteSet(std::string_view bytes) {
    for (const char c : bytes) in_[static_cast<unsigned char>(c)] = true;
  }
  // The first position from `at` on holding one of the bytes, or npos.
  std::size_t FindIn(std::string_view text, std::size_t at) const {
    for (; at < text.size(); ++at) {
      if (in_[static_cast<unsigned char>(text[at])]) return at;
    }
    return std::string_view::npos;
  }

 private:
  bool in_[256] = {};
};

constexpr ByteSet kNameEnd(" \t\r\n/>");
constexpr ByteSet kInTag("\"'/><");

// One piece of markup: a tag, or something the outline passes over (a comment, a CDATA section, a
// processing instruction). kBad is markup not read here (a DOCTYPE, a tag cut short); kEndOfText
// means no '<' is left (it begins at the end of the text).
struct Markup {
  enum class Kind { kStart, kEmpty, kEnd, kOther, kBad, kEndOfText } kind = Kind::kEndOfText;
  std::size_t begin = 0;  // at its '<'
  std::size_t end = 0;    // just past its '>'
  std::string_view name;  // of a start, empty-element or end tag
};
using Kind = Markup::Kind;

bool IsBlank(std::string_view text) { return text.find_first_not_of(kBlanks) == std::string_view::npos; }

// The markup that starts at the first '<' from `at` on. The names and attributes of a tag are not
// checked here: the parser checks every tag the outline keeps, and a piece's end tags.
Markup NextMarkup(std::string_view text, std::size_t at) {
  Markup markup;
  const std::size_t open = text.find('<', at);
  if (open == std::string_view::npos) {
    markup.begin = markup.end = text.size();
    return markup;
  }
  markup.begin = open;
  markup.kind = Kind::kBad;
  const std::string_view rest = text.substr(open);
  auto up_to = [&](std::string_view head, std::string_view tail) {
    const std::size_t stop = text.find(tail, open + head.size());
    if (stop != std::string_view::npos) {
      markup.kind = Kind::kOther;
      markup.end = stop + tail.size();
    }
    return markup;
  };
  if (rest.starts_with("<!--")) return up_to("<!--", "-->");
  if (rest.starts_with("<![CDATA[")) return up_to("<![CDATA[", "]]>");
  if (rest.starts_with("<?")) return up_to("<?", "?>");
  if (rest.starts_with("<!")) return markup;

  const bool end_tag = rest.starts_with("</");
  const std::size_t name_begin = open + (end_tag ? 2 : 1);
  const std::size_t name_end = kNameEnd.FindIn(text, name_begin);
  if (name_end == std::string_view::npos || name_end == name_begin) return markup;
  markup.name = text.substr(name_begin, name_end - name_begin);
  if (end_tag) {
    const std::size_t close = text.find_first_not_of(kBlanks, name_end);
    if (close != std::string_view::npos && text[close] == '>') {
      markup.kind = Kind::kEnd;
      markup.end = close + 1;
    }
    return markup;
  }
  // Attribute values are quoted and may hold '>' and '/'.
  for (std::size_t at_char = name_end;;) {
    at_char = kInTag.FindIn(text, at_char);
    if (at_char == std::string_view::npos || text[at_char] == '<') return markup;
    const char c = text[at_char];
    if (c == '"' || c == '\'') {
      const std::size_t quote = text.find(c, at_char + 1);
      if (quote == std::string_view::npos) return markup;
      at_char = quote + 1;
    } else if (c == '>') {
      markup.kind = Kind::kStart;
      markup.end = at_char + 1;
      return markup;
    } else {
      if (at_char + 1 < text.size() && text[at_char + 1] == '>') {
        markup.kind = Kind::kEmpty;
        markup.end = at_char + 2;
      }
      return markup;
    }
  }
}

// The length of the text without a multi-byte character cut off at its end.
std::size_t WholeCharacters(std::string_view text) {
  for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if (byte < 0x80) return text.size();
    if (byte >= 0xC0) {
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      return length > back ? text.size() - back : text.size();
    }
  }
  return text.size();
}

}  // namespace

// The text read in order a window at a time: the markup from a position on, and the text from that
// position to the markup, stay readable until the next call. What is read is checked to be plain
// UTF-8 (declared as UTF-8 or not at all, no byte-order mark, no NUL, valid throughout); once it is
// not, every markup is kBad.
class TextWindow {
 public:
  explicit TextWindow(const std::function<std::size_t(std::size_t, char*, std::size_t)>& read_at)
      : read_at_(read_at), buffer_(kStartSize, '\0') {}

  // Positions are counted from the start of the text.
  Markup Next(std::size_t at) {
    for (;;) {
      if (!plain_) return Markup{Kind::kBad, at, at, {}};
      Markup markup = NextMarkup(std::string_view(buffer_.data(), filled_), at - base_);
      if ((markup.kind != Kind::kBad && markup.kind != Kind::kEndOfText) || at_end_) {
        markup.begin += base_;
        markup.end += base_;
        return markup;
      }
      ReadMore(at);
    }
  }
  // Text between `at` of the last Next and the end of its markup.
  std::string_view Text(std::size_t begin, std::size_t end) const {
    return std::string_view(buffer_.data() + (begin - base_), end - begin);
  }

 private:
  static constexpr std::size_t kStartSize = std::size_t{4} << 20;

  // Drops what lies before `keep_from` and reads on; a window full of one markup grows.
  void ReadMore(std::size_t keep_from) {
    const std::size_t drop = std::min(keep_from, checked_) - base_;
    std::memmove(buffer_.data(), buffer_.data() + drop, filled_ - drop);
    base_ += drop;
    filled_ -= drop;
    if (filled_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    const std::size_t got = read_at_(base_ + filled_, buffer_.data() + filled_, buffer_.size() - filled_);
    filled_ += got;
    at_end_ = got == 0;
    Check();
  }

  void Check() {
    const std::string_view unchecked(buffer_.data() + (checked_ - base_), base_ + filled_ - checked_);
    const std::string_view part = at_end_ ? unchecked : unchecked.substr(0, WholeCharacters(unchecked));
    if (checked_ == 0) {
      const std::string declared = DeclaredEncoding(part);
      if ((!declared.empty() && !EqualsIgnoreAsciiCase(declared, "UTF-8") && !EqualsIgnoreAsciiCase(declared, "UTF8")) ||
          part.starts_with("\xEF\xBB\xBF"))
        plain_ = false;
    }
    if (part.find('\0') != std::string_view::npos || !IsValidUtf8(part)) plain_ = false;
    checked_ += part.size();
  }

  const std::function<std::size_t(std::size_t, char*, std::size_t)>& read_at_;
  std::string buffer_;
  std::size_t base_ = 0;     // the position of buffer_[0] in the text
  std::size_t filled_ = 0;   // bytes of buffer_ read
  std::size_t checked_ = 0;  // the position up to which the text is checked
  bool at_end_ = false;
  bool plain_ = true;
};

DocumentOutline::DocumentOutline() : piece_memory_(std::make_unique<LoadArena>()) {}

// The nodes go before the memory they lie in.
DocumentOutline::~DocumentOutline() { Clear(); }

void DocumentOutline::Clear() {
  piece_.Clear();
  outline_.Clear();
  pieces_.clear();
  piece_memory_->Reset();
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  bytes_.clear();
}

bool DocumentOutline::Load(std::string_view path) {
  Clear();
  descriptor_ = OpenRegularFile(path);
  struct stat status {};
  if (descriptor_ >= 0 && fstat(descriptor_, &status) == 0) {
    size_ = static_cast<std::size_t>(status.st_size);
    modified_ = status.st_mtim;
    if (ReadOutline()) return true;
  }
  Clear();
  return false;
}

bool DocumentOutline::LoadBytes(std::string_view bytes) {
  Clear();
  bytes_ = bytes;
  size_ = bytes_.size();
  if (ReadOutline()) return true;
  Clear();
  return false;
}

bool DocumentOutline::Unchanged() const {
  if (descriptor_ < 0) return true;
  struct stat status {};
  return fstat(descriptor_, &status) == 0 && static_cast<std::size_t>(status.st_size) == size_ &&
         status.st_mtim.tv_sec == modified_.tv_sec && status.st_mtim.tv_nsec == modified_.tv_nsec;
}

std::size_t DocumentOutline::ReadAt(std::size_t offset, char* into, std::size_t size) const {
  if (descriptor_ < 0) {
    const std::size_t got = offset < bytes_.size() ? std::min(size, bytes_.size() - offset) : 0;
    std::memcpy(into, bytes_.data() + offset, got);
    return got;
  }
  std::size_t got = 0;
  while (got < size) {
    const ssize_t read_now = pread(descriptor_, into + got, size - got, static_cast<off_t>(offset + got));
    if (read_now < 0 && errno == EINTR) continue;
    if (read_now <= 0) break;
    got += static_cast<std::size_t>(read_now);
  }
  return got;
}

// The outline's text is the document element's start tag, each of its children's start tags made
// empty-element tags, and the document element's end tag; the children's own children are kept as
// ranges of the text, which is read a window at a time (the whole text is never held).
bool DocumentOutline::ReadOutline() {
  const std::function<std::size_t(std::size_t, char*, std::size_t)> read_at =
      [this](std::size_t offset, char* into, std::size_t size) { return ReadAt(offset, into, size); };
  TextWindow text(read_at);
  std::size_t at = 0;
  // Before the document element: the declaration, comments and processing instructions.
  Markup markup = text.Next(at);
  while (markup.kind == Kind::kOther && IsBlank(text.Text(at, markup.begin))) {
    at = markup.end;
    markup = text.Next(at);
  }
  if ((markup.kind != Kind::kStart && markup.kind != Kind::kEmpty) || !IsBlank(text.Text(at, markup.begin)))
    return false;
  const std::string root_name(markup.name);
  std::string outline(text.Text(markup.begin, markup.end));
  at = markup.end;
  if (markup.kind == Kind::kStart) {
    for (;;) {
      markup = text.Next(at);
      if (markup.kind == Kind::kBad || markup.kind == Kind::kEndOfText) return false;
      at = markup.end;
      if (markup.kind == Kind::kOther) continue;
      if (markup.kind == Kind::kEnd) {
        if (markup.name != root_name) return false;
        break;
      }
      const std::string_view tag = text.Text(markup.begin, markup.end);
      pieces_.emplace_back();
      if (markup.kind == Kind::kEmpty) {
        outline += tag;
        continue;
      }
      outline += tag.substr(0, tag.size() - 1);
      outline += "/>";
      const std::string child_name(markup.name);
      if (!ReadPiecesOf(text, child_name, at, pieces_.back())) return false;
    }
    outline += "</";
    outline += root_name;
    outline += '>';
  }
  // After it: comments and processing instructions only.
  for (;;) {
    markup = text.Next(at);
    if (!IsBlank(text.Text(at, markup.begin))) return false;
    if (markup.kind == Kind::kEndOfText) break;
    if (markup.kind != Kind::kOther) return false;
    at = markup.end;
  }
  return outline_.LoadBytes(std::move(outline));
}

// The ranges of the element children of `element`, whose start tag ends before `at`; `at` is left
// after its end tag. Text between them is passed over, as the parser keeps it apart from elements.
bool DocumentOutline::ReadPiecesOf(TextWindow& text, std::string_view element, std::size_t& at,
                                   std::vector<Range>& pieces) const {
  for (;;) {
    Markup markup = text.Next(at);
    if (markup.kind == Kind::kBad || markup.kind == Kind::kEndOfText) return false;
    at = markup.end;
    switch (markup.kind) {
      case Kind::kEnd:
        return markup.name == element;
      case Kind::kEmpty:
        pieces.push_back({markup.begin, markup.end});
        break;
      case Kind::kStart: {
        // Its end is where as many end tags as start tags have come; the parser checks their names.
        const std::size_t begin = markup.begin;
        for (int depth = 1; depth > 0;) {
          markup = text.Next(at);
          if (markup.kind == Kind::kBad || markup.kind == Kind::kEndOfText) return false;
          at = markup.end;
          if (markup.kind == Kind::kStart) ++depth;
          if (markup.kind == Kind::kEnd) --depth;
        }
        pieces.push_back({begin, at});
        break;
      }
      default:
        break;
    }
  }
}

bool DocumentOutline::VisitPieces(std::size_t child_index, const std::function<void(Node)>& visit) {
  if (child_index >= pieces_.size()) return true;
  // A file changed since its outline was read is left to the whole parse.
  if (!Unchanged()) return false;
  const std::vector<Range> pieces = std::exchange(pieces_[child_index], {});
  bool well_formed = true;
  for (const Range& range : pieces) {
    // The piece's text and nodes lie in memory reused from one piece to the next.
    const std::size_t size = range.end - range.begin;
    auto* piece_text = static_cast<char*>(piece_memory_->Allocate(size + 1));
    well_formed = piece_text != nullptr && ReadAt(range.begin, piece_text, size) == size;
    if (well_formed) {
      const ParserMemoryFrom memory(*piece_memory_);
      well_formed = piece_.ParseInPlace(piece_text, size);
    }
    if (well_formed) visit(piece_.Root());
    piece_.Clear();
    piece_memory_->Reset();
    if (!well_formed) break;
  }
  return well_formed;
}

}  // namespace platform::xml
