#include "platform/xml_outline.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "platform/paths.h"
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
// means no '<' is left.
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
  if (open == std::string_view::npos) return markup;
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

// Declared as UTF-8 or not at all, no byte-order mark, no NUL, and valid UTF-8 throughout.
bool IsPlainUtf8(std::string_view text) {
  const std::string declared = DeclaredEncoding(text);
  if (!declared.empty() && !EqualsIgnoreAsciiCase(declared, "UTF-8") && !EqualsIgnoreAsciiCase(declared, "UTF8"))
    return false;
  if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos) return false;
  return IsValidUtf8(text);
}

}  // namespace

DocumentOutline::DocumentOutline()
    : text_memory_(std::make_unique<LoadArena>()), piece_memory_(std::make_unique<LoadArena>()) {}

// The nodes go before the memory they lie in.
DocumentOutline::~DocumentOutline() { Clear(); }

void DocumentOutline::Clear() {
  piece_.Clear();
  outline_.Clear();
  pieces_.clear();
  piece_memory_->Reset();
  text_memory_->Reset();
  text_ = nullptr;
  size_ = 0;
}

bool DocumentOutline::Load(std::string_view path) {
  Clear();
  const int descriptor = open(ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat status {};
  const bool read_whole = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                          ReadIntoArena(descriptor, static_cast<std::size_t>(status.st_size), *text_memory_, text_);
  close(descriptor);
  if (!read_whole) {
    Clear();
    return false;
  }
  size_ = static_cast<std::size_t>(status.st_size);
  return LoadText();
}

bool DocumentOutline::LoadBytes(std::string_view bytes) {
  Clear();
  text_ = static_cast<char*>(text_memory_->Allocate(bytes.size() + 1));
  if (text_ == nullptr) return false;
  std::memcpy(text_, bytes.data(), bytes.size());
  size_ = bytes.size();
  return LoadText();
}

bool DocumentOutline::LoadText() {
  if (IsPlainUtf8(std::string_view(text_, size_)) && ReadOutline()) return true;
  Clear();
  return false;
}

// The outline's text is the document element's start tag, each of its children's start tags made
// empty-element tags, and the document element's end tag; the children's own children are kept as
// ranges of the text.
bool DocumentOutline::ReadOutline() {
  const std::string_view text(text_, size_);
  std::size_t at = 0;
  // Before the document element: the declaration, comments and processing instructions.
  Markup markup = NextMarkup(text, at);
  while (markup.kind == Kind::kOther && IsBlank(text.substr(at, markup.begin - at))) {
    at = markup.end;
    markup = NextMarkup(text, at);
  }
  if ((markup.kind != Kind::kStart && markup.kind != Kind::kEmpty) || !IsBlank(text.substr(at, markup.begin - at)))
    return false;
  const std::string_view root_name = markup.name;
  std::string outline(text.substr(markup.begin, markup.end - markup.begin));
  at = markup.end;
  if (markup.kind == Kind::kStart) {
    for (;;) {
      markup = NextMarkup(text, at);
      if (markup.kind == Kind::kBad || markup.kind == Kind::kEndOfText) return false;
      at = markup.end;
      if (markup.kind == Kind::kOther) continue;
      if (markup.kind == Kind::kEnd) {
        if (markup.name != root_name) return false;
        break;
      }
      const std::string_view tag = text.substr(markup.begin, markup.end - markup.begin);
      pieces_.emplace_back();
      if (markup.kind == Kind::kEmpty) {
        outline += tag;
        continue;
      }
      outline += tag.substr(0, tag.size() - 1);
      outline += "/>";
      if (!ReadPiecesOf(markup.name, at, pieces_.back())) return false;
    }
    outline += "</";
    outline += root_name;
    outline += '>';
  }
  // After it: comments and processing instructions only.
  for (;;) {
    markup = NextMarkup(text, at);
    const std::size_t stop = markup.kind == Kind::kEndOfText ? text.size() : markup.begin;
    if (!IsBlank(text.substr(at, stop - at))) return false;
    if (markup.kind == Kind::kEndOfText) break;
    if (markup.kind != Kind::kOther) return false;
    at = markup.end;
  }
  return outline_.LoadBytes(std::move(outline));
}

// The ranges of the element children of `element`, whose start tag ends before `at`; `at` is left
// after its end tag. Text between them is passed over, as the parser keeps it apart from elements.
bool DocumentOutline::ReadPiecesOf(std::string_view element, std::size_t& at, std::vector<Range>& pieces) const {
  const std::string_view text(text_, size_);
  for (;;) {
    Markup markup = NextMarkup(text, at);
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
          markup = NextMarkup(text, at);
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
  // Parsed in place: the parse changes a piece's text, so the ranges are forgotten once visited.
  const std::vector<Range> pieces = std::exchange(pieces_[child_index], {});
  bool well_formed = true;
  for (const Range& range : pieces) {
    {
      const ParserMemoryFrom memory(*piece_memory_);
      well_formed = piece_.ParseInPlace(text_ + range.begin, range.end - range.begin);
    }
    if (well_formed) visit(piece_.Root());
    piece_.Clear();
    piece_memory_->Reset();
    if (!well_formed) break;
  }
  return well_formed;
}

}  // namespace platform::xml
