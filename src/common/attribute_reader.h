// Reading the attributes of an element of an exchange file, with a record of what the file lacked.
//
// Errors: reading never throws. A file that lacks what it should have is no error of the program: the
// loader goes on, and what was missing reaches the user through ImportIssues at the end of the run.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/import_issues.h"
#include "platform/xml.h"

// Reads the attributes of one element. A required attribute that is absent reads as the empty text
// and is noted in the issues; an optional one reads as the empty text silently. When two attributes
// share a name, the first one is read.
class AttributeReader {
 public:
  AttributeReader(platform::xml::Node element, ImportIssues& issues)
      : element_(element), issues_(&issues), element_before_(issues.BeginReading(element)) {}
  ~AttributeReader() { issues_->EndReading(element_before_); }
  AttributeReader(const AttributeReader&) = delete;
  AttributeReader& operator=(const AttributeReader&) = delete;

  std::string Required(std::string_view name) const;
  std::string Optional(std::string_view name) const;
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  platform::xml::Node element() const { return element_; }

 private:
  // The value of the first attribute of that name; null when there is none.
  const char* Find(std::string_view name) const;

  platform::xml::Node element_;
  ImportIssues* issues_;
  platform::xml::Node element_before_;  // the element read before this reader, given back at its end
  // The element's attributes, listed at the first read: a row element is read for a dozen or more
  // of its attributes, and the list is searched without a call into the parser per attribute. An
  // element with more attributes than the list holds is searched in the document instead.
  struct Listed {
    const char* name;
    const char* value;
  };
  static constexpr int kNotListed = -1;
  static constexpr int kTooMany = -2;
  mutable std::array<Listed, 48> listed_;
  mutable int listed_count_ = kNotListed;
};

// A Boolean attribute by the platform's text-to-Boolean rule ("true"/"false", "t"/"f", numbers). A
// missing one reads as false and is noted as a required attribute; a text that is no Boolean is false.
bool RequiredBoolean(const AttributeReader& reader, std::string_view name);
