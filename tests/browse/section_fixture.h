// A staging database made from the one schema definition, a document to read sections from, and
// the issues a reader notes: what every section-reader test starts from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browse/staging_load.h"
#include "staging/staging_schema.h"
#include "common/material_memo.h"
#include "fixtures/query_rows.h"
#include "fixtures/scratch_folder.h"
#include "fixtures/scripted_ui.h"
#include "platform/db/connection.h"
#include "platform/db/data_set.h"
#include "platform/xml.h"

namespace browse_tests {

inline constexpr std::int64_t kUnitId = 7;

class SectionFixture {
 public:
  SectionFixture() {
    staging.open(folder / "ztb.db");
    staging::CreateStagingSchema(staging);
    // The readers run inside the unit's transaction when a file loads; here each row stands alone,
    // so the file is not synced per row.
    staging.exec("PRAGMA synchronous=OFF");
  }

  // The document element of the XML text (a section element, usually).
  platform::xml::Node Section(const std::string& xml) {
    std::string error;
    if (!document_.LoadBytes(xml, &error)) throw std::runtime_error(error);
    return document_.Root();
  }

  // The columns of the rows that the SQL selects, each as its text; no value reads "<null>".
  std::vector<std::vector<std::string>> Rows(const std::string& sql) { return fixtures::QueryRows(staging, sql); }

  // The one column of the rows, in rowid order.
  std::vector<std::string> Column(const std::string& table, const std::string& column) {
    std::vector<std::string> values;
    for (auto& row : Rows("select \"" + column + "\" from \"" + table + "\" order by rowid")) values.push_back(row[0]);
    return values;
  }

  fixtures::ScratchFolder folder;
  fixtures::ScriptedUi ui;
  platform::db::Connection staging;

 private:
  platform::xml::Document document_;
};

// The text of the LoadError that the call ends with; "(no error)" when it ends normally.
template <class Call>
std::string LoadErrorOf(Call&& call) {
  try {
    call();
  } catch (const browse::LoadError& e) {
    return e.what();
  }
  return "(no error)";
}

// A multi-line column's text from its lines, each a list of fields.
inline std::string Memo(const std::vector<std::vector<std::string>>& lines) {
  std::string text;
  for (const auto& fields : lines) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) text += FieldSeparator;
      text += fields[i];
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace browse_tests
