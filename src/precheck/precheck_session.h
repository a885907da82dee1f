// A pre-check run away from the screen: a pre-check window of its own (never shown) loads the files,
// runs the checks and, after the run, locates a finding in the browse window of its file as a double
// click on the finding's row does.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "precheck/precheck_job.h"

namespace precheck {

class TFormZtbWty;

// Where a finding was shown: the window's page, then the viewer's project node, its tab and the current
// row of the tab's query (-1 when the tab shows no query).
struct LocatedFinding {
  std::string page;
  std::string node;
  std::string project_id;
  std::string sheet;
  long row = -1;
  // On a comparison tab, the tender's rows of the finding that the window shows below it.
  std::optional<FindingTable> tender_data;
};

struct LocateOutcome {
  // The finding's text names a row of one of the eleven tables ("MemTableFbW:3"; "MemTableFbzW:3" for
  // the tender's rows of row 3 of MemTableFbW; no ":ROW" for row 0).
  bool known = false;
  // The result table the row counts in and its number of rows.
  std::string result_table;
  std::size_t result_rows = 0;
  // Where the finding was shown; nothing when the result table has no such row.
  std::optional<LocatedFinding> located;
};

class PrecheckSession {
 public:
  PrecheckSession();
  ~PrecheckSession();
  PrecheckSession(const PrecheckSession&) = delete;
  PrecheckSession& operator=(const PrecheckSession&) = delete;

  PrecheckOutcome Run(const PrecheckRequest& request);
  // Whether the text is of the form Locate takes and names one of the eleven tables; asked before Run,
  // so that a mistyped table is refused before any file is loaded.
  bool Knows(std::string_view finding) const;
  // After Run: the finding named by the text, double-clicked.
  LocateOutcome Locate(std::string_view finding);

 private:
  std::unique_ptr<TFormZtbWty> window_;
};

}  // namespace precheck
