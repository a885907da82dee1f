/*
 * Builds folder names that are unique within one UnitFolderNames and recognises such names later
 * by their shape alone. Take records each name it gives, so results depend on the order of calls;
 * IsUnitFolderName has to accept the forms Take builds, so the two change together.
 */
#include "bidform/unit_folder_names.h"

#include <algorithm>
#include <vector>

namespace bidform {

UnitFolderNames::Name UnitFolderNames::Take(int single_item_position, int unit_position) {
  const std::string k = std::to_string(single_item_position);
  const std::string m = std::to_string(unit_position);
  Name name{k + m, false};
  if (taken_.contains(name.text)) {
    name.changed = true;
    const std::string separated = k + "_" + m;
    name.text = separated;
    // Taking (2, 11) three times gives "211", "2_11" and "2_11_2".
    for (int counter = 2; taken_.contains(name.text); ++counter)
      name.text = separated + "_" + std::to_string(counter);
  }
  taken_.insert(name.text);
  return name;
}

namespace {

bool IsDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A position from 1 as std::to_string writes it.
bool IsPosition(std::string_view text) { return IsDigits(text) && text.front() != '0'; }

}  // namespace

bool IsUnitFolderName(std::string_view name) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = name.find('_', start);
    // A doubled or trailing "_" leaves an empty part, which IsPosition refuses.
    parts.push_back(name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (parts.size() == 1) {
    // k and m run together: some cut leaves two positions.
    if (!IsPosition(name)) return false;
    // The second position cannot start with 0: "101" cuts into "10" and "1", while "100" has no
    // valid cut.
    for (std::size_t cut = 1; cut < name.size(); ++cut)
      if (name[cut] != '0') return true;
    return false;
  }
  if (parts.size() > 3 || !IsPosition(parts[0]) || !IsPosition(parts[1])) return false;
  return parts.size() == 2 || (IsPosition(parts[2]) && parts[2] != "1");
}

}  // namespace bidform
