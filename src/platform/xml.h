// The XML document the system reads and writes, over pugixml.
//
// Reading: a file whose declaration names GB2312, GBK, GB18030 or CP936 is converted from code page 936
// to UTF-8 before parsing; UTF-8 and UTF-16 (with a byte-order mark) are read as they are. A DOCTYPE is
// skipped and no entity other than the five predefined ones and character references is expanded
// (nothing outside the file is ever read). Attribute values keep their line breaks ("&#13;&#10;").
// The text is parsed in place in one buffer the document owns, so large files load without a copy
// per node; a large file's text and nodes lie in a LoadArena of the document's (xml_arena.h).
//
// Writing: always UTF-8, with a declaration that says so; control characters in attribute values
// are written as character references, so a multi-line value survives a save and a load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::xml {

class LoadArena;

// The text of an attribute and whether the attribute was absent (then the text is empty).
struct AttributeText {
  std::string text;
  bool missing = false;
};

// An element of a document; a light handle (copy freely) that is valid while its document lives.
// A null node (a child that does not exist) answers every read with empty results.
class Node {
 public:
  Node() = default;
  explicit Node(pugi::xml_node node) : node_(node) {}

  explicit operator bool() const { return static_cast<bool>(node_); }
  bool IsNull() const { return !node_; }
  std::string_view Name() const { return node_.name(); }

  // Element children only (text, comments and processing instructions are not counted).
  std::size_t ChildCount() const;
  // The index-th element child, or a null node.
  Node Child(std::size_t index) const;
  // The first element child of that name, or a null node.
  Node Child(std::string_view name) const;
  std::vector<Node> Children() const;
  std::vector<Node> Children(std::string_view name) const;
  Node Parent() const {
    return Node(node_.parent().type() == pugi::node_element ? node_.parent() : pugi::xml_node());
  }
  // Appends a new element child.
  Node AddChild(std::string_view name);

  bool HasAttribute(std::string_view name) const;
  // The attribute's text; empty with `missing` set when the element has no such attribute.
  AttributeText Attribute(std::string_view name) const;
  // The attribute's text, empty when missing (for callers that need no difference).
  std::string_view AttributeValue(std::string_view name) const;
  // Sets (adding when absent) an attribute.
  void SetAttribute(std::string_view name, std::string_view value);
  // The attributes in document order.
  std::vector<std::pair<std::string_view, std::string_view>> Attributes() const;

  // The element's own text content (the first text child).
  std::string_view Text() const { return node_.text().get(); }
  void SetText(std::string_view text);

  pugi::xml_node raw() const { return node_; }

 private:
  pugi::xml_node node_;
};

// Reads the attributes a reader asks for, by names it knows in advance, from many elements of one kind
// (the rows of a section): each element's attribute list is walked once and every attribute matched to
// the name it bears, instead of walking the list once per name asked, which costs an element of n
// attributes read by n names n * n comparisons. An attribute is first compared with the name the
// element read before held at the same place, so elements written alike cost one comparison per
// attribute. When an element has two attributes of one name, the first one is read, as
// Node::Attribute reads it.
class AttributeSelection {
 public:
  // The names are kept as views: names of static storage (the constants of the exchange formats).
  // A name given twice is selected once.
  AttributeSelection() = default;
  explicit AttributeSelection(std::initializer_list<std::string_view> names);

  // Adds a name to the selection; its index (the index it already had when given before).
  std::size_t Add(std::string_view name);
  // The index of a selected name; npos when it is not selected.
  std::size_t IndexOf(std::string_view name) const;
  std::size_t size() const { return names_.size(); }
  std::string_view name(std::size_t index) const { return names_[index]; }

  // Reads the element's attributes of the selected names, replacing those of the element read before.
  void Read(Node element);
  // The value of the selected name in the element read last; nullptr when it has no such attribute.
  const char* Find(std::size_t index) const { return values_[index]; }

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

 private:
  // What the element read before held at a place of its attribute list: the index of a selected name,
  // kOther and the name when that attribute was not selected, kUnknown at a place it did not have.
  static constexpr int kOther = -1;
  static constexpr int kUnknown = -2;
  struct Place {
    int name = kUnknown;
    std::string other;
  };
  bool HoldsAt(const Place& place, const char* name) const;
  void Identify(Place& place, const char* name) const;

  std::vector<std::string_view> names_;
  mutable std::size_t last_found_ = npos;  // the index IndexOf found last
  std::vector<const char*> values_;
  std::vector<Place> places_;
};

class Document {
 public:
  Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  // A new document holding only the declaration <?xml version=".." encoding=".."?>. The document is
  // saved as UTF-8 whatever `encoding` says: a spelling of UTF-8 ("utf-8", "UTF-8") is written as
  // given, any other name (a code page 936 one) as "UTF-8".
  static Document New(std::string_view version = "1.0", std::string_view encoding = "utf-8");

  // Loads a file (path as ResolvePath takes it) or bytes, replacing the content. False with the
  // reason for the user in `error` when the file cannot be read, is empty, declares an encoding that
  // is not read, is not UTF-8 without declaring one, or is not well-formed (with the byte offset);
  // the document is empty then.
  bool LoadFile(std::string_view path, std::string* error = nullptr);
  bool LoadBytes(std::string bytes, std::string* error = nullptr);
  // LoadFile for a large file parsed while little else is held (the import's exchange file): from
  // 1 MiB on it is read and parsed into fresh memory of the document's own, advised for huge pages,
  // which is faster to fill than the heap but never reuses memory the process freed before. Callers
  // that parse after other work (the re-check of a written file, the pre-checks) use LoadFile.
  bool LoadLargeFile(std::string_view path, std::string* error = nullptr);

  // Parses UTF-8 text in place, replacing the content, without the encoding checks of LoadBytes (for
  // text whose encoding the caller has checked: a piece of a DocumentOutline). The parse changes the
  // text, which must outlive the content. False, with the reason, when it is not well-formed.
  bool ParseInPlace(char* text, std::size_t size, std::string* error = nullptr);

  // Saves as UTF-8, indented. False when the file cannot be written.
  bool SaveFile(std::string_view path) const;
  std::string SaveToString() const;

  // The document element, or a null node for an empty document.
  Node Root() const;
  // Sets the document element (replacing one that exists).
  Node SetRoot(std::string_view name);
  bool Empty() const { return Root().IsNull(); }
  void Clear();

 private:
  friend class DocumentFileWriter;
  void NormaliseDeclaration();
  // Parses the text in place (it lies in buffer_ or arena_); false, with the reason, when it is not
  // well-formed.
  bool Parse(char* text, std::size_t size, pugi::xml_encoding encoding, std::string* error);
  std::unique_ptr<pugi::xml_document> doc_;
  // The text parsed in place; nodes point into it, so it lives on the heap and moves with the document.
  std::unique_ptr<std::string> buffer_;
  // A large file's text and nodes, when it was read into one (buffer_ is empty then).
  std::unique_ptr<LoadArena> arena_;
};

// A document saved while it is being made, for files too large to hold whole: Flush(element) writes
// everything up to the end of a finished element and frees what it wrote, so only the unfinished part
// stays in memory. The file gets the bytes SaveFile would write for the whole document, provided that
// an element whose start tag is written (an ancestor of a flushed element) gets no more attributes and
// holds elements only (no text), and that nothing is added before a flushed element.
class DocumentFileWriter {
 public:
  // Opens the file (path as ResolvePath takes it); a file that cannot be opened shows in Finish().
  DocumentFileWriter(Document& document, std::string_view path);
  // Writes to a file made already (a platform::NewFile), whose descriptor it takes over and closes; -1
  // shows in Finish().
  DocumentFileWriter(Document& document, int descriptor);
  ~DocumentFileWriter();
  DocumentFileWriter(const DocumentFileWriter&) = delete;
  DocumentFileWriter& operator=(const DocumentFileWriter&) = delete;

  // Writes every node before the end of `finished`, which must be an element of the document, and
  // removes from the document what was written whole.
  void Flush(Node finished);
  // Writes the rest of the document (which is left empty) and closes the file; false when the file
  // could not be opened or written.
  bool Finish();
  // The operating system's error (an errno) of the first open or write that failed; 0 when none did.
  int error() const;
  // The bytes of the document written so far, counted on past a write that failed: after Finish, the
  // size the whole file takes (the room a file that did not fit needed).
  std::uintmax_t size() const;

 private:
  class Output;
  void WriteChildrenBefore(pugi::xml_node parent, pugi::xml_node stop, unsigned depth);
  void Open(pugi::xml_node element, unsigned depth);
  void CloseInnermost();

  pugi::xml_document* doc_;
  std::unique_ptr<Output> out_;
  std::vector<pugi::xml_node> open_;  // elements whose start tag is written, outermost first
};

// The encoding named by the XML declaration at the start of the bytes ("GB2312"), empty when there is
// none.
std::string DeclaredEncoding(std::string_view bytes);

}  // namespace platform::xml
