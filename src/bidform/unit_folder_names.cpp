#include "bidform/unit_folder_names.h"

namespace bidform {

UnitFolderNames::Name UnitFolderNames::Take(int single_item_position, int unit_position) {
  const std::string k = std::to_string(single_item_position);
  const std::string m = std::to_string(unit_position);
  Name name{k + m, false};
  if (taken_.contains(name.text)) {
    name.changed = true;
    const std::string separated = k + "_" + m;
    name.text = separated;
    for (int counter = 2; taken_.contains(name.text); ++counter)
      name.text = separated + "_" + std::to_string(counter);
  }
  taken_.insert(name.text);
  return name;
}

}  // namespace bidform
