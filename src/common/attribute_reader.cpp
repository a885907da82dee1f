/*
 * Looks up an element's attributes by name through a small list filled at the first lookup.
 * Required, Optional and Has all go through Find, and differ only in what they make of a null
 * result.
 */
#include "common/attribute_reader.h"

#include "platform/db/column_type.h"

namespace {

// The name has no terminator, so its length bounds the loop. The check for a zero byte stops at a
// shorter stored name: "ab" against "abc" ends at index 2.
bool NameIs(const char* stored, std::string_view name) {
  for (size_t i = 0; i < name.size(); ++i)
    if (stored[i] == '\0' || stored[i] != name[i]) return false;
  return stored[name.size()] == '\0';
}

}  // namespace

const char* AttributeReader::Find(std::string_view name) const {
  if (listed_count_ == kNotListed) {
    int count = 0;
    for (pugi::xml_attribute attribute = element_.raw().first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
      // Tested before storing, so 48 attributes still fit and a 49th switches to searching the
      // document.
      if (count == static_cast<int>(listed_.size())) {
        count = kTooMany;
        break;
      }
      // Only pointers are kept, so the document must stay alive and unchanged while the reader is
      // used.
      listed_[static_cast<size_t>(count++)] = {attribute.name(), attribute.value()};
    }
    listed_count_ = count;
  }
  if (listed_count_ == kTooMany) {
    for (pugi::xml_attribute attribute = element_.raw().first_attribute(); attribute;
         attribute = attribute.next_attribute())
      if (NameIs(attribute.name(), name)) return attribute.value();
    return nullptr;
  }
  for (int i = 0; i < listed_count_; ++i)
    if (NameIs(listed_[static_cast<size_t>(i)].name, name)) return listed_[static_cast<size_t>(i)].value;
  return nullptr;
}

std::string AttributeReader::Required(std::string_view name) const {
  const char* value = Find(name);
  if (value == nullptr) {
    issues_->NoteMissing(element_.Name(), name);
    return {};
  }
  return value;
}

std::string AttributeReader::Optional(std::string_view name) const {
  const char* value = Find(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool RequiredBoolean(const AttributeReader& reader, std::string_view name) {
  bool converted = false;
  auto value = platform::db::ConvertText(platform::db::Storage::kBoolean, reader.Required(name), &converted);
  return converted && value.as_bool();
}
