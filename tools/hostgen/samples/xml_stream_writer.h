// A streaming XML writer: elements and attributes go out as they are written, through a buffer,
// so a file of hundreds of megabytes needs no document in memory.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace hostgen {

class XmlStreamWriter {
 public:
  explicit XmlStreamWriter(std::ostream& out);
  XmlStreamWriter(const XmlStreamWriter&) = delete;
  XmlStreamWriter& operator=(const XmlStreamWriter&) = delete;

  // <?xml version="1.0" encoding="UTF-8"?>; call first.
  void Declaration();
  // Starts an element as a child of the open one.
  void Open(std::string_view name);
  // An attribute of the element just opened (before any child). The value is escaped: & < > " and
  // the line breaks and tab as character references, so a multi-line name reads back unchanged.
  void Attribute(std::string_view name, std::string_view value);
  // Ends the innermost open element ("/>" when it has no children).
  void Close();
  // Closes every open element and flushes the buffer to the stream.
  void Finish();

  // Name of the innermost open element; empty when none is open.
  std::string_view CurrentElement() const;

 private:
  void EndStartTag();
  void Indent(size_t depth);
  void FlushIfFull();

  std::ostream& out_;
  std::string buffer_;
  std::vector<std::string> open_;
  bool start_tag_open_ = false;
};

}  // namespace hostgen
