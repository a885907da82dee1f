/*
 * Builds XML text in memory and hands it to the stream in chunks of about a megabyte. A start tag
 * stays open after Open, so Attribute can still append to it; the next Open or Close ends it.
 * Finish must come last, since what is left in the buffer reaches the stream only there.
 */
#include "hostgen/samples/xml_stream_writer.h"

namespace hostgen {

namespace {

constexpr size_t kFlushSize = 1 << 20;

// A parser turns raw line breaks and tabs in an attribute into spaces, hence the references. Going
// byte by byte suits UTF-8, as no byte of a multi-byte character equals one of these ASCII
// characters.
void AppendEscaped(std::string& out, std::string_view value) {
  for (char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\r':
        out += "&#13;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\t':
        out += "&#9;";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

XmlStreamWriter::XmlStreamWriter(std::ostream& out) : out_(out) { buffer_.reserve(kFlushSize + 4096); }

void XmlStreamWriter::Declaration() { buffer_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"; }

void XmlStreamWriter::Indent(size_t depth) {
  buffer_ += '\n';
  buffer_.append(depth * 2, ' ');
}

void XmlStreamWriter::EndStartTag() {
  if (start_tag_open_) buffer_ += '>';
  start_tag_open_ = false;
}

void XmlStreamWriter::Open(std::string_view name) {
  EndStartTag();
  // The size before the push is the new element's depth: with two elements open it gets four
  // spaces.
  Indent(open_.size());
  buffer_ += '<';
  buffer_ += name;
  open_.emplace_back(name);
  start_tag_open_ = true;
}

void XmlStreamWriter::Attribute(std::string_view name, std::string_view value) {
  buffer_ += ' ';
  buffer_ += name;
  buffer_ += "=\"";
  AppendEscaped(buffer_, value);
  buffer_ += '"';
}

void XmlStreamWriter::Close() {
  if (open_.empty()) return;
  if (start_tag_open_) {
    buffer_ += "/>";
    start_tag_open_ = false;
  } else {
    Indent(open_.size() - 1);
    buffer_ += "</";
    buffer_ += open_.back();
    buffer_ += '>';
  }
  open_.pop_back();
  FlushIfFull();
}

void XmlStreamWriter::Finish() {
  while (!open_.empty()) Close();
  buffer_ += '\n';
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
  out_.flush();
}

// The view points into open_, so it holds only until the next Open, Close or Finish.
std::string_view XmlStreamWriter::CurrentElement() const {
  return open_.empty() ? std::string_view() : std::string_view(open_.back());
}

void XmlStreamWriter::FlushIfFull() {
  if (buffer_.size() < kFlushSize) return;
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

}  // namespace hostgen
