/*
 * Holds the one column list of the project tree, built on first use and shared by reference with
 * its callers.
 */
#include "hostgen/common/project_tree.h"

namespace hostgen {

const std::vector<ColumnSpec>& ProjectTreeColumns() {
  // INTEGER PRIMARY KEY makes KEY an alias of the rowid, and AUTOINCREMENT keeps SQLite from
  // reusing the keys of deleted rows.
  static const std::vector<ColumnSpec> columns = {{"KEY", "INTEGER PRIMARY KEY AUTOINCREMENT"},
                                                  {"Sort", "REAL"},
                                                  {"工程号", "TEXT(100)"},
                                                  {"工程名称", "TEXT(200)"},
                                                  {"工程类型", "TEXT(30)"},
                                                  {"金额", "REAL"},
                                                  {"LEVEL", "INTEGER"},
                                                  {"PARENT", "INTEGER"},
                                                  {"序号", "TEXT(15)"},
                                                  {"备注", "TEXT(200)"}};
  return columns;
}

}  // namespace hostgen
