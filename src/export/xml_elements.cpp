/*
 * Creates elements whose attribute order is settled up front, sets integer and boolean attributes,
 * and renders an element tree as plain text for comparison.
 */
#include "export/xml_elements.h"

#include "platform/text.h"

namespace xml_export {

platform::xml::Node AddElementWithAttributes(platform::xml::Document& document, platform::xml::Node parent,
                                             std::string_view name, bool as_document_element,
                                             const std::vector<std::string>& attribute_names) {
  if (name.empty()) return {};
  // With as_document_element the parent is not used; otherwise the document is not used.
  platform::xml::Node element = as_document_element ? document.SetRoot(name) : parent.AddChild(name);
  for (const std::string& attribute : attribute_names) {
    const std::string trimmed = platform::Trim(attribute);
    // An empty value is enough to reserve the attribute's place; the names " A", "" and "B " give
    // A and then B.
    if (!trimmed.empty()) element.SetAttribute(trimmed, "");
  }
  return element;
}

void SetInteger(platform::xml::Node element, std::string_view name, std::int64_t value) {
  element.SetAttribute(name, std::to_string(value));
}

void SetBoolean(platform::xml::Node element, std::string_view name, bool value) {
  element.SetAttribute(name, value ? "true" : "false");
}

namespace {

// Walks the tree depth first, writing a parent's line before its children's. Line breaks in values
// become visible escapes so that an element stays on one line; text content is not part of the
// dump.
void DumpElement(platform::xml::Node element, int depth, std::string& out) {
  out.append(static_cast<std::size_t>(2 * depth), ' ');
  out += element.Name();
  for (const auto& [name, value] : element.Attributes()) {
    out += ' ';
    out += name;
    out += "=\"";
    for (char c : value) {
      if (c == '"') {
        out += "&quot;";
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else {
        out += c;
      }
    }
    out += '"';
  }
  out += '\n';
  for (platform::xml::Node child : element.Children()) DumpElement(child, depth + 1, out);
}

}  // namespace

std::string CanonicalDump(platform::xml::Node element) {
  std::string out;
  if (element) DumpElement(element, 0, out);
  return out;
}

}  // namespace xml_export
