// Writing elements of an exported file: attributes appear in the order in which they are first set,
// and that order is part of the format. Also the canonical text of an element tree that the tests and
// `kdxml export-unit` compare and print.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml.h"

namespace xml_export {

// Adds an element with empty attributes of the given names, in list order (names trimmed, blank ones
// skipped), so that later settings fill them in place in that order whatever order they come in; an
// attribute set later that is not in the list follows them. With as_document_element the element
// becomes (or replaces) the document element, otherwise the last child of parent. An empty element name
// adds nothing and gives a null node.
platform::xml::Node AddElementWithAttributes(platform::xml::Document& document, platform::xml::Node parent,
                                             std::string_view name, bool as_document_element,
                                             const std::vector<std::string>& attribute_names);

// Attribute setters for the value forms that are not plain texts.
void SetInteger(platform::xml::Node element, std::string_view name, std::int64_t value);
void SetBoolean(platform::xml::Node element, std::string_view name, bool value);

// One line per element, indented two blanks per level below the given element: the element's name,
// then its attributes in file order as name="value" (a double quote in a value written &quot;, a line
// break \n, a carriage return \r). A null node gives the empty text.
std::string CanonicalDump(platform::xml::Node element);

}  // namespace xml_export
