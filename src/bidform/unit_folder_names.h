// The folder names of the units of one project import.
//
// A unit's folder is named by the position k of its 单项工程 among the children of 建设项目 followed
// by the unit's own position m within the 单项工程, the digits written one after the other (k 4, m 1
// gives "41"). Two pairs can spell the same digits ((2, 11) and (21, 1) both give "211"); the unit
// that comes later then gets k + "_" + m, and a counter behind that when even this is taken, so no
// unit's folder (its 工程号 in the project tree) is ever shared with another unit of the project.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace bidform {

class UnitFolderNames {
 public:
  struct Name {
    std::string text;
    bool changed = false;  // the plain digits were taken by an earlier unit
  };

  // The name of the unit at (single_item_position, unit_position), both from 1; taken from now on.
  Name Take(int single_item_position, int unit_position);

 private:
  std::set<std::string> taken_;
};

// Whether `name` is one that Take gives: the digits of k and m one after the other, or k "_" m with
// a counter of 2 or more behind it, k and m from 1 (no leading zero). A folder of a project with such
// a name and a unit's files is taken for a unit of that project where its records cannot tell.
bool IsUnitFolderName(std::string_view name);

}  // namespace bidform
