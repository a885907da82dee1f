#include "platform/xml.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/new_files.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/readable_file.h"
#include "platform/text.h"
#include "platform/xml_arena.h"

namespace platform::xml {

namespace {

// Keeps the declaration (to rewrite its encoding) and the line breaks of attribute values given as
// character references; literal white space in attributes becomes blanks, as the XML rules say.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration;
constexpr unsigned kSaveFlags = pugi::format_indent;
constexpr const char* kIndent = "  ";

bool IsCp936Name(std::string_view name) {
  for (std::string_view known : {"GB2312", "GBK", "GB18030", "CP936"}) {
    if (EqualsIgnoreAsciiCase(name, known)) return true;
  }
  return false;
}

// Encodings the parser reads as they are: UTF-8 (and its ASCII subset) and UTF-16.
bool IsReadAsIs(std::string_view name) {
  for (std::string_view known :
       {"UTF-8", "UTF8", "UTF-16", "UTF-16LE", "UTF-16BE", "UTF16", "US-ASCII", "ASCII"}) {
    if (EqualsIgnoreAsciiCase(name, known)) return true;
  }
  return false;
}

// Compares a name of the document with a name asked for, without measuring the document's name
// first: lookups by name run for every attribute of every row.
bool NameIs(const pugi::char_t* stored, std::string_view name) {
  for (size_t i = 0; i < name.size(); ++i)
    if (stored[i] == '\0' || stored[i] != name[i]) return false;
  return stored[name.size()] == '\0';
}

pugi::xml_attribute FindAttribute(const pugi::xml_node& node, std::string_view name) {
  for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
       attribute = attribute.next_attribute()) {
    if (NameIs(attribute.name(), name)) return attribute;
  }
  return {};
}

bool StartsWithBom(std::string_view bytes) {
  return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

// UTF-16 or UTF-32 text, with or without a byte-order mark: the parser finds its encoding itself.
bool IsWideText(std::string_view bytes) {
  return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
         (bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0'));
}

// A file cut short (an interrupted download, a truncated attachment), told at the byte where it ends.
std::string CutShortText(std::size_t offset) {
  return "文件不完整，内容在结尾处中断（第 " + std::to_string(offset) + " 字节处）";
}

// Whether the text is UTF-8 up to a last character that the end of the text cut: a lead byte followed
// by fewer continuation bytes than it announces. A file cut inside a character is cut short, not text
// of another code page.
bool EndsInsideCharacter(std::string_view bytes) {
  std::size_t lead = bytes.size();
  while (lead > 0 && bytes.size() - lead < 3 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80)
    --lead;
  if (lead == 0) return false;
  const auto first = static_cast<unsigned char>(bytes[--lead]);
  const std::size_t length = first >= 0xC2 && first <= 0xDF   ? 2
                             : first >= 0xE0 && first <= 0xEF ? 3
                             : first >= 0xF0 && first <= 0xF4 ? 4
                                                              : 0;
  if (length <= bytes.size() - lead) return false;
  // The second byte's range narrows after E0, ED, F0 and F4 (no overlong form, no surrogate).
  if (bytes.size() - lead >= 2) {
    const auto second = static_cast<unsigned char>(bytes[lead + 1]);
    const unsigned char low = first == 0xE0 ? 0xA0 : first == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = first == 0xED ? 0x9F : first == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high) return false;
  }
  return IsValidUtf8(bytes.substr(0, lead));
}

// Why the parser refused the text, for the user. A file whose text stops without one more complete
// tag after the point of failure was cut short.
std::string ParseFailure(const pugi::xml_parse_result& result, std::string_view text) {
  const std::size_t offset = std::min<std::size_t>(static_cast<std::size_t>(result.offset), text.size());
  const std::string where = "（第 " + std::to_string(offset) + " 字节处）";
  switch (result.status) {
    case pugi::status_no_document_element:
      return "文件中没有任何元素，不是 XML 文件";
    case pugi::status_out_of_memory:
      return "内存不足，无法读取文件";
    default:
      break;
  }
  if (text.find('>', offset) == std::string_view::npos) return CutShortText(offset);
  if (result.status == pugi::status_end_element_mismatch)
    return "元素的结束标记与开始标记不一致，不是格式正确的 XML 文件" + where;
  return "不是格式正确的 XML 文件" + where + "：" + result.description();
}

// Whether XML 1.0 allows the character: of the controls below U+0020 only tab, line feed and carriage
// return.
bool IsXmlControl(unsigned long point) {
  return point < 0x20 && point != '\t' && point != '\n' && point != '\r';
}

// The value of the character reference "&#...;" at `at`; nullopt when the text there is none.
std::optional<unsigned long> CharacterReference(std::string_view text, std::size_t at) {
  if (text.substr(at, 2) != "&#") return std::nullopt;
  std::size_t digits = at + 2;
  const bool hex = digits < text.size() && text[digits] == 'x';
  if (hex) ++digits;
  const std::size_t end = text.find(';', digits);
  if (end == std::string_view::npos || end == digits || end - digits > 8) return std::nullopt;
  const std::string number(text.substr(digits, end - digits));
  if (number.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoul(number, nullptr, hex ? 16 : 10);
}

// Where the markup that starts at `at` ("<!--", "<![CDATA[" or "<?") ends: the position after its
// closing text, the end of the text when it is not closed; nullopt when no such markup starts there.
// Inside these "&#...;" is text, no reference.
std::optional<std::size_t> LiteralMarkupEnd(std::string_view text, std::size_t at) {
  static constexpr std::pair<std::string_view, std::string_view> kLiterals[] = {
      {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
  for (const auto& [open, close] : kLiterals) {
    if (text.substr(at, open.size()) != open) continue;
    const std::size_t end = text.find(close, at + open.size());
    return end == std::string_view::npos ? text.size() : end + close.size();
  }
  return std::nullopt;
}

// The position of the first byte from `at` on that is below 0x20, '<' or '&'; the text's size when
// there is none.
std::size_t NextMarkupOrControlByte(std::string_view text, std::size_t at) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  // A high bit for each byte of the word equal to `byte`, or below `bound` (up to 0x80): exact at the
  // lowest flagged byte, which is all the scan reads.
  const auto equal = [](std::uint64_t word, std::uint8_t byte) {
    const std::uint64_t x = word ^ (kOnes * byte);
    return (x - kOnes) & ~x & kHighs;
  };
  const auto below = [](std::uint64_t word, std::uint8_t bound) {
    return (word - kOnes * bound) & ~word & kHighs;
  };
  static_assert(std::endian::native == std::endian::little);
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    const std::uint64_t found = below(word, 0x20) | equal(word, '<') | equal(word, '&');
    if (found != 0) return at + static_cast<std::size_t>(std::countr_zero(found)) / 8;
  }
  for (; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == '<' || byte == '&') return at;
  }
  return text.size();
}

// A text of XML 1.0 carries no control character but tab, line feed and carriage return, neither as
// itself (anywhere) nor as a reference ("&#x1f;" where it is one: not inside a comment, a CDATA
// section or a processing instruction); the parser would take one into a name or a value, and a file
// written from it would drop it. Why the text is refused, naming the line, or nullopt when it carries
// none. Bytes below 0x20 are these characters in UTF-8 and in code page 936 alike.
// The scan goes to the next byte that can matter (below 0x20, '<' or '&') eight bytes at a time:
// exchange files run to hundreds of megabytes and such bytes are about one in a hundred.
std::optional<std::string> ControlCharacterFailure(std::string_view text) {
  std::size_t literal_end = 0;  // the end of the comment, CDATA section or instruction the scan is in
  for (std::size_t at = 0; at < text.size(); ++at) {
    at = NextMarkupOrControlByte(text, at);
    if (at == text.size()) break;
    const auto byte = static_cast<unsigned char>(text[at]);
    std::optional<unsigned long> point;
    if (byte < 0x20) {
      point = byte;
    } else if (at >= literal_end && byte == '<') {
      literal_end = LiteralMarkupEnd(text, at).value_or(literal_end);
    } else if (at >= literal_end && byte == '&') {
      point = CharacterReference(text, at);
    }
    if (!point || !IsXmlControl(*point)) continue;
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    char code[8];
    std::snprintf(code, sizeof code, "U+%04lX", *point);
    return "不是格式正确的 XML 文件（第 " + std::to_string(line) + " 行）：含有 XML 不允许的控制字符 " + code;
  }
  return std::nullopt;
}

// What loading does with the bytes of a file: refuse them (saying why), convert them from code page
// 936 first, or parse them as they are, telling the parser their encoding.
struct TextCheck {
  enum class Action { kRefuse, kConvertCp936, kParse } action = Action::kParse;
  pugi::xml_encoding encoding = pugi::encoding_auto;
  std::string why;
};

TextCheck CheckText(std::string_view bytes) {
  using Action = TextCheck::Action;
  if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos && !IsWideText(bytes))
    return {Action::kRefuse, {}, bytes.empty() ? "文件是空的" : "文件中没有任何元素，不是 XML 文件"};
  if (!StartsWithBom(bytes)) {
    const std::string declared = DeclaredEncoding(bytes);
    if (IsCp936Name(declared)) return {Action::kConvertCp936, pugi::encoding_utf8, {}};
    if (!declared.empty() && !IsReadAsIs(declared))
      return {Action::kRefuse,
              {},
              "文件声明的编码 " + declared + " 无法识别（只能读取 UTF-8、UTF-16 和 GB2312/GBK/GB18030）"};
  }
  // Without a declaration the text must be UTF-8; bytes of another code page would become names and
  // values that no one wrote.
  if (!IsWideText(bytes) && !IsValidUtf8(bytes)) {
    if (EndsInsideCharacter(bytes)) return {Action::kRefuse, {}, CutShortText(bytes.size())};
    return {Action::kRefuse, {}, "文件不是有效的 UTF-8 文本，也没有声明 GBK 等编码"};
  }
  return {};
}

// Files from this size on are read into a LoadArena, the smaller ones into a string.
constexpr std::size_t kArenaFileSize = std::size_t{1} << 20;

// The open file's bytes, read whole into memory from `arena` (one byte more is left for the parser);
// false when it cannot be read or changed length while it was read.
bool ReadIntoArena(int descriptor, std::size_t size, LoadArena& arena, char*& text) {
  text = static_cast<char*>(arena.Allocate(size + 1));
  if (text == nullptr) return false;
  std::size_t got = 0;
  while (got < size) {
    const ssize_t read_now = read(descriptor, text + got, size - got);
    if (read_now < 0 && errno == EINTR) continue;
    if (read_now <= 0) return false;
    got += static_cast<std::size_t>(read_now);
  }
  char beyond;
  return read(descriptor, &beyond, 1) == 0;
}

}  // namespace

std::string DeclaredEncoding(std::string_view bytes) {
  const std::size_t start = bytes.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || bytes.substr(start, 5) != "<?xml") return {};
  const std::size_t end = bytes.find("?>", start);
  const std::string_view declaration = bytes.substr(start, end == std::string_view::npos ? 256 : end - start);
  const std::size_t key = declaration.find("encoding");
  if (key == std::string_view::npos) return {};
  std::size_t quote = declaration.find_first_of("\"'", key);
  if (quote == std::string_view::npos) return {};
  const std::size_t close = declaration.find(declaration[quote], quote + 1);
  if (close == std::string_view::npos) return {};
  return std::string(declaration.substr(quote + 1, close - quote - 1));
}

// ---------------------------------------------------------------------------------------------------

std::size_t Node::ChildCount() const {
  std::size_t count = 0;
  for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) ++count;
  }
  return count;
}

Node Node::Child(std::size_t index) const {
  for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (index == 0) return Node(child);
    --index;
  }
  return Node();
}

Node Node::Child(std::string_view name) const {
  for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && NameIs(child.name(), name)) return Node(child);
  }
  return Node();
}

std::vector<Node> Node::Children() const {
  std::vector<Node> children;
  for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) children.emplace_back(child);
  }
  return children;
}

std::vector<Node> Node::Children(std::string_view name) const {
  std::vector<Node> children;
  for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && NameIs(child.name(), name)) children.emplace_back(child);
  }
  return children;
}

Node Node::AddChild(std::string_view name) { return Node(node_.append_child(std::string(name).c_str())); }

bool Node::HasAttribute(std::string_view name) const { return bool(FindAttribute(node_, name)); }

AttributeText Node::Attribute(std::string_view name) const {
  if (pugi::xml_attribute attribute = FindAttribute(node_, name)) return {attribute.value(), false};
  return {std::string(), true};
}

std::string_view Node::AttributeValue(std::string_view name) const {
  if (pugi::xml_attribute attribute = FindAttribute(node_, name)) return attribute.value();
  return {};
}

void Node::SetAttribute(std::string_view name, std::string_view value) {
  const std::string key(name);
  pugi::xml_attribute attribute = node_.attribute(key.c_str());
  if (!attribute) attribute = node_.append_attribute(key.c_str());
  // XML 1.0 has no way to carry control characters other than tab, line feed and carriage return
  // (even as references): they are dropped, so the file written stays well-formed. A value without
  // any is stored as it is.
  const auto dropped = [](char c) {
    return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
  };
  if (std::none_of(value.begin(), value.end(), dropped)) {
    attribute.set_value(value.data(), value.size());
    return;
  }
  std::string text;
  text.reserve(value.size());
  for (const char c : value)
    if (!dropped(c)) text.push_back(c);
  attribute.set_value(text.c_str());
}

std::vector<std::pair<std::string_view, std::string_view>> Node::Attributes() const {
  std::vector<std::pair<std::string_view, std::string_view>> attributes;
  for (pugi::xml_attribute attribute = node_.first_attribute(); attribute;
       attribute = attribute.next_attribute()) {
    attributes.emplace_back(attribute.name(), attribute.value());
  }
  return attributes;
}

void Node::SetText(std::string_view text) { node_.text().set(std::string(text).c_str()); }

// ---------------------------------------------------------------------------------------------------

AttributeSelection::AttributeSelection(std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) Add(name);
}

std::size_t AttributeSelection::Add(std::string_view name) {
  const std::size_t known = IndexOf(name);
  if (known != npos) return known;
  names_.push_back(name);
  values_.push_back(nullptr);
  // The places learnt so far took the name as one not selected.
  places_.clear();
  return names_.size() - 1;
}

// A caller names the attributes by the constants it selected them by: the same text at the same place,
// compared before the texts of the others.
// Callers mostly ask for names in the order they selected them, so the name after the one found last
// is tried first.
std::size_t AttributeSelection::IndexOf(std::string_view name) const {
  const auto same_constant = [&](std::size_t i) {
    return names_[i].data() == name.data() && names_[i].size() == name.size();
  };
  if (names_.empty()) return npos;
  const std::size_t next = last_found_ + 1 < names_.size() ? last_found_ + 1 : 0;
  if (same_constant(next)) return last_found_ = next;
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (same_constant(i)) return last_found_ = i;
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return last_found_ = i;
  return npos;
}

bool AttributeSelection::HoldsAt(const Place& place, const char* name) const {
  if (place.name >= 0) {
    const std::string_view expected = names_[static_cast<std::size_t>(place.name)];
    return std::strncmp(name, expected.data(), expected.size()) == 0 && name[expected.size()] == '\0';
  }
  return place.name == kOther && std::strcmp(name, place.other.c_str()) == 0;
}

void AttributeSelection::Identify(Place& place, const char* name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (NameIs(name, names_[i])) {
      place.name = static_cast<int>(i);
      place.other.clear();
      return;
    }
  }
  place.name = kOther;
  place.other.assign(name);
}

void AttributeSelection::Read(Node element) {
  std::fill(values_.begin(), values_.end(), nullptr);
  std::size_t at = 0;
  for (pugi::xml_attribute attribute = element.raw().first_attribute(); attribute;
       attribute = attribute.next_attribute(), ++at) {
    const char* name = attribute.name();
    if (at == places_.size()) places_.emplace_back();
    Place& place = places_[at];
    if (!HoldsAt(place, name)) Identify(place, name);
    if (place.name < 0) continue;
    const char*& value = values_[static_cast<std::size_t>(place.name)];
    if (value == nullptr) value = attribute.value();
  }
}

// ---------------------------------------------------------------------------------------------------

Document::Document() : doc_(std::make_unique<pugi::xml_document>()) {}
Document::Document(Document&&) noexcept = default;

// The old nodes go before the memory they may lie in.
Document& Document::operator=(Document&& other) noexcept {
  if (this != &other) {
    Clear();
    doc_ = std::move(other.doc_);
    buffer_ = std::move(other.buffer_);
    arena_ = std::move(other.arena_);
  }
  return *this;
}

Document::~Document() { Clear(); }

Document Document::New(std::string_view version, std::string_view encoding) {
  Document document;
  pugi::xml_node declaration = document.doc_->append_child(pugi::node_declaration);
  declaration.append_attribute("version").set_value(std::string(version).c_str());
  declaration.append_attribute("encoding").set_value(std::string(encoding).c_str());
  document.NormaliseDeclaration();
  return document;
}

void Document::NormaliseDeclaration() {
  for (pugi::xml_node node = doc_->first_child(); node; node = node.next_sibling()) {
    if (node.type() != pugi::node_declaration) continue;
    pugi::xml_attribute encoding = node.attribute("encoding");
    if (encoding && !EqualsIgnoreAsciiCase(encoding.value(), "UTF-8")) encoding.set_value("UTF-8");
  }
}

bool Document::LoadFile(std::string_view path, std::string* error) {
  Clear();
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) {
    if (error != nullptr) *error = "文件不存在或无法打开";
    return false;
  }
  return LoadBytes(std::move(bytes), error);
}

bool Document::LoadLargeFile(std::string_view path, std::string* error) {
  Clear();
  // A large file is read into memory of its own, without the zero-fill of a string's.
  const int descriptor = OpenRegularFile(path);
  struct stat status {};
  if (descriptor >= 0 && fstat(descriptor, &status) == 0 &&
      static_cast<std::size_t>(status.st_size) >= kArenaFileSize) {
    auto arena = std::make_unique<LoadArena>();
    char* text = nullptr;
    const auto size = static_cast<std::size_t>(status.st_size);
    const bool read_whole = ReadIntoArena(descriptor, size, *arena, text);
    close(descriptor);
    if (read_whole) {
      const TextCheck check = CheckText(std::string_view(text, size));
      if (check.action != TextCheck::Action::kParse) return LoadBytes(std::string(text, size), error);
      arena_ = std::move(arena);
      return Parse(text, size, check.encoding, error);
    }
  } else if (descriptor >= 0) {
    close(descriptor);
  }
  return LoadFile(path, error);
}

bool Document::LoadBytes(std::string bytes, std::string* error) {
  Clear();
  const TextCheck check = CheckText(bytes);
  if (check.action == TextCheck::Action::kRefuse) {
    if (error != nullptr) *error = check.why;
    return false;
  }
  if (check.action == TextCheck::Action::kConvertCp936) bytes = Cp936ToUtf8(bytes);
  buffer_ = std::make_unique<std::string>(std::move(bytes));
  return Parse(buffer_->data(), buffer_->size(), check.encoding, error);
}

bool Document::ParseInPlace(char* text, std::size_t size, std::string* error) {
  Clear();
  return Parse(text, size, pugi::encoding_utf8, error);
}

bool Document::Parse(char* text, std::size_t size, pugi::xml_encoding encoding, std::string* error) {
  // Wide text is checked by the parser alone: its bytes below 0x20 are parts of other characters.
  if (!IsWideText(std::string_view(text, size))) {
    if (const std::optional<std::string> failure = ControlCharacterFailure(std::string_view(text, size))) {
      if (error != nullptr) *error = *failure;
      Clear();
      return false;
    }
  }
  pugi::xml_parse_result result;
  if (arena_) {
    const ParserMemoryFrom memory(*arena_);
    result = doc_->load_buffer_inplace(text, size, kParseFlags, encoding);
  } else {
    result = doc_->load_buffer_inplace(text, size, kParseFlags, encoding);
  }
  if (!result) {
    if (error != nullptr) *error = ParseFailure(result, std::string_view(text, size));
    Clear();
    return false;
  }
  NormaliseDeclaration();
  return true;
}

// Written through the file's stream, so a large document is never held a second time as one text.
bool Document::SaveFile(std::string_view path) const {
  return WriteStreamDurably(ResolvePath(path),
                            [this](std::ostream& out) { doc_->save(out, "  ", kSaveFlags, pugi::encoding_utf8); });
}

std::string Document::SaveToString() const {
  std::ostringstream out;
  doc_->save(out, kIndent, kSaveFlags, pugi::encoding_utf8);
  return std::move(out).str();
}

Node Document::Root() const { return Node(doc_->document_element()); }

Node Document::SetRoot(std::string_view name) {
  if (pugi::xml_node old = doc_->document_element()) doc_->remove_child(old);
  return Node(doc_->append_child(std::string(name).c_str()));
}

void Document::Clear() {
  if (doc_) doc_->reset();
  buffer_.reset();
  arena_.reset();
}

// ---- DocumentFileWriter ----

namespace {

// Passes what is written on to `to` and counts it, and once a write there failed counts the rest
// without writing it: the size the whole file would have had, for the message of a full disk.
class CountingBuffer : public std::streambuf {
 public:
  explicit CountingBuffer(std::streambuf* to) : to_(to) {}
  std::uintmax_t offered() const { return offered_; }
  // The errno of the write that failed; 0 when none did.
  int error() const { return error_; }

 protected:
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    offered_ += static_cast<std::uintmax_t>(size);
    if (error_ == 0 && to_->sputn(text, size) != size) Failed();
    return size;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    ++offered_;
    if (error_ == 0 && traits_type::eq_int_type(to_->sputc(traits_type::to_char_type(c)), traits_type::eof()))
      Failed();
    return c;
  }
  int sync() override {
    if (error_ == 0 && to_->pubsync() != 0) Failed();
    return error_ == 0 ? 0 : -1;
  }

 private:
  void Failed() { error_ = errno != 0 ? errno : EIO; }
  std::streambuf* to_;
  std::uintmax_t offered_ = 0;
  int error_ = 0;
};

}  // namespace

class DocumentFileWriter::Output {
 public:
  // Writes to the descriptor, which it closes; -1 (a file that could not be made) with its errno.
  explicit Output(int descriptor, int open_error)
      : buffer(descriptor, std::ios::out | std::ios::binary), counted(&buffer), file(&counted) {
    if (descriptor < 0) error = open_error != 0 ? open_error : EIO;
  }
  // A node and everything in it, as the whole document's save writes it at that depth.
  void Whole(pugi::xml_node node, unsigned depth) {
    node.print(file, kIndent, kSaveFlags, pugi::encoding_utf8, depth);
    Check();
  }
  void Indent(unsigned depth) {
    for (unsigned i = 0; i < depth; ++i) file << kIndent;
    Check();
  }
  // Keeps the error of the first failure (the stream's state says only that one came).
  void Check() {
    if (error == 0) error = counted.error();
    if (!file && error == 0) error = errno != 0 ? errno : EIO;
  }
  bool is_open() const { return buffer.is_open(); }
  bool Close() {
    errno = 0;
    file.flush();
    Check();
    if (buffer.close() == nullptr) file.setstate(std::ios::badbit);
    Check();
    return !file.fail() && error == 0;
  }
  __gnu_cxx::stdio_filebuf<char> buffer;
  CountingBuffer counted;
  std::ostream file;
  int error = 0;
};

namespace {
// Opened by the opener: no link at the name is followed, and a link of another user on the way, or
// anything but a file at the name, throws OpenRefused, naming it.
int OpenForWriting(std::string_view path, int& error) {
  const int descriptor = OpenFile(ResolvePath(path), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666);
  error = descriptor < 0 ? errno : 0;
  return descriptor;
}
}  // namespace

DocumentFileWriter::DocumentFileWriter(Document& document, std::string_view path) : doc_(document.doc_.get()) {
  int error = 0;
  const int descriptor = OpenForWriting(path, error);
  out_ = std::make_unique<Output>(descriptor, error);
}

DocumentFileWriter::DocumentFileWriter(Document& document, int descriptor)
    : doc_(document.doc_.get()), out_(std::make_unique<Output>(descriptor, EBADF)) {}

DocumentFileWriter::~DocumentFileWriter() = default;

void DocumentFileWriter::WriteChildrenBefore(pugi::xml_node parent, pugi::xml_node stop, unsigned depth) {
  while (pugi::xml_node child = parent.first_child()) {
    if (child == stop) return;
    out_->Whole(child, depth);
    parent.remove_child(child);
  }
}

// The start tag as the save writes it for an element with element children: the element's copy
// without children, given one child, is written and cut before that child's line.
void DocumentFileWriter::Open(pugi::xml_node element, unsigned depth) {
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      throw std::logic_error("an element written in part holds text");
  }
  pugi::xml_document scratch;
  pugi::xml_node copy = scratch.append_child(element.name());
  for (pugi::xml_attribute attribute : element.attributes()) copy.append_copy(attribute);
  copy.append_child("x");
  std::ostringstream text;
  copy.print(text, kIndent, kSaveFlags, pugi::encoding_utf8, depth);
  std::string tag = std::move(text).str();
  std::string tail;
  for (unsigned i = 0; i <= depth; ++i) tail += kIndent;
  tail += "<x />\n";
  for (unsigned i = 0; i < depth; ++i) tail += kIndent;
  tail += std::string("</") + element.name() + ">\n";
  if (tag.size() < tail.size() || tag.compare(tag.size() - tail.size(), tail.size(), tail) != 0)
    throw std::logic_error("unexpected form of a start tag");
  tag.resize(tag.size() - tail.size());
  out_->file << tag;
  out_->Check();
  open_.push_back(element);
}

void DocumentFileWriter::CloseInnermost() {
  const pugi::xml_node element = open_.back();
  open_.pop_back();
  const auto depth = static_cast<unsigned>(open_.size());
  WriteChildrenBefore(element, {}, depth + 1);
  out_->Indent(depth);
  out_->file << "</" << element.name() << ">\n";
  out_->Check();
  element.parent().remove_child(element);
}

void DocumentFileWriter::Flush(Node finished) {
  const pugi::xml_node node = finished.raw();
  std::vector<pugi::xml_node> path;  // the ancestors below the document, outermost first
  for (pugi::xml_node up = node.parent(); up && up.type() != pugi::node_document; up = up.parent())
    path.push_back(up);
  std::reverse(path.begin(), path.end());
  std::size_t kept = 0;
  while (kept < open_.size() && kept < path.size() && open_[kept] == path[kept]) ++kept;
  while (open_.size() > kept) CloseInnermost();
  for (std::size_t i = kept; i < path.size(); ++i) {
    WriteChildrenBefore(i == 0 ? doc_->root() : path[i - 1], path[i], static_cast<unsigned>(i));
    Open(path[i], static_cast<unsigned>(i));
  }
  const auto depth = static_cast<unsigned>(path.size());
  WriteChildrenBefore(node.parent(), node, depth);
  out_->Whole(node, depth);
  node.parent().remove_child(node);
}

bool DocumentFileWriter::Finish() {
  while (!open_.empty()) CloseInnermost();
  WriteChildrenBefore(doc_->root(), {}, 0);
  if (!out_->is_open()) return false;
  return out_->Close();
}

int DocumentFileWriter::error() const { return out_->error; }

std::uintmax_t DocumentFileWriter::size() const { return out_->counted.offered(); }

}  // namespace platform::xml
