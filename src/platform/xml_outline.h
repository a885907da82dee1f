// A large document read a piece at a time, so that the nodes of only one piece are held at once.
//
// The outline is the document element with its element children, each holding its attributes but
// none of its content; the element children of those children (the pieces) are parsed one by one,
// each as a document of its own, with the same rules as Document. The file is read in order a window
// at a time for the outline, then each piece again when it is visited: a reader that walks a project
// unit by unit holds one unit's text and nodes, never the whole file's.
//
// Only UTF-8 text of the plain shape is read this way: an optional declaration naming UTF-8, then
// comments and processing instructions around one document element, no DOCTYPE. For other text, and
// wherever the text is not well-formed, Load or VisitPieces gives false, and the caller loads the
// document whole with Document (whose refusal then tells the user why).
#pragma once

#include <time.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml.h"

namespace platform::xml {

class LoadArena;
class TextWindow;

class DocumentOutline {
 public:
  DocumentOutline();
  ~DocumentOutline();
  DocumentOutline(const DocumentOutline&) = delete;
  DocumentOutline& operator=(const DocumentOutline&) = delete;

  // Reads the file (path as ResolvePath takes it) and its outline; false when the file cannot be read
  // or is not of the shape read here.
  bool Load(std::string_view path);
  // The same from bytes.
  bool LoadBytes(std::string_view bytes);

  // The document element; its element children hold their attributes only.
  Node Root() const { return outline_.Root(); }

  // Gives each element child of the root's `child_index`-th element child to `visit`, parsed, in
  // document order; the node is valid during the call only. False, having given the ones before, when
  // one is not well-formed. Each piece is parsed once (in place): a second call gives nothing.
  bool VisitPieces(std::size_t child_index, const std::function<void(Node)>& visit);

 private:
  struct Range {
    std::size_t begin;
    std::size_t end;
  };
  void Clear();
  bool Unchanged() const;
  // Up to `size` bytes of the text from `offset` on; fewer at its end.
  std::size_t ReadAt(std::size_t offset, char* into, std::size_t size) const;
  bool ReadOutline();
  bool ReadPiecesOf(TextWindow& text, std::string_view element, std::size_t& at, std::vector<Range>& pieces) const;

  // The text is read again piece by piece, from the file kept open (or from the bytes given).
  int descriptor_ = -1;
  std::string bytes_;
  std::size_t size_ = 0;
  timespec modified_{};
  Document outline_;
  std::vector<std::vector<Range>> pieces_;  // per element child of the root; emptied once visited
  // The text and the nodes of the piece being visited, in memory reused from one piece to the next.
  std::unique_ptr<LoadArena> piece_memory_;
  Document piece_;
};

}  // namespace platform::xml
