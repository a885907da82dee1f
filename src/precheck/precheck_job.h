// The pre-check as a job: a request names the bid (or control-price) file and the tender file; the
// outcome says whether the checks ran and what stopped them, whether the tender loaded, and holds the
// seven result tables as data under the titles of their grids. The pre-check window's 开始预检 and a
// run away from the screen (PrecheckSession) both call RunPrecheck.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/grid.h"
#include "platform/forms/mem_table.h"

namespace precheck {

class TFormZtbWty;

struct PrecheckRequest {
  std::string bid_file;     // the bid or control-price file (.GXTB) or a filing file (.XML)
  std::string tender_file;  // the tender file (.GXZB); empty: the file is checked on its own
};

// A field of a finding as its table holds it.
struct FindingCell {
  bool present = false;  // the table has a field of the column's name
  bool null = true;      // no value, or the empty text
  platform::forms::FieldType type = platform::forms::FieldType::kText;
  std::string text;
  std::optional<double> number;  // a numeric field's value
  // The text the grid shows: a number in its shortest form, a text as it is; empty when empty.
  std::string Shown() const;
};

// A table of findings under the columns of the grid that shows it.
struct FindingTable {
  std::string name;   // the table's name ("MemTableDj"), by which --locate names it
  bool open = false;  // the run defined it (an unopened table shows no rows)
  std::vector<platform::forms::GridColumn> columns;
  std::vector<std::vector<FindingCell>> rows;  // each row's cells in the columns' order
};

// A result tab: its heading on the summary page, its count as the summary shows it, its findings.
struct ResultTab {
  std::string heading;        // 清单单价为零 ...
  std::string count_caption;  // 检查错误汇总：N after a run that ended; empty otherwise
  std::size_t count = 0;
  FindingTable findings;
};

struct PrecheckOutcome {
  // The checks ran to their end; else `error` is the text shown of what stopped them (no bid file
  // loaded, a check that could not read its rows).
  bool ran = false;
  std::string error;
  // False when the bid file could not be loaded: no check ran (`error` is the window's message).
  bool bid_loaded = false;
  // False when a tender file was asked for and could not be loaded: the comparison with it did not run.
  bool tender_loaded = true;
  // A file's staging folder could not be had (in use by another window beyond the wait, no lock to be
  // taken, or not writable): the run ended there, `error` says why; no check ran and no file is at
  // fault.
  bool staging_unavailable = false;
  std::vector<ResultTab> tabs;  // the seven, in the summary page's order
  bool HasFindings() const;
};

// Loads the request's files into the window's viewers (a file the window already shows is kept) and
// runs the checks; the findings stay in the window's tables for its grids, the outcome holds them as
// data. Nothing is shown on the summary page: that is the window's part (TFormZtbWty::ShowOutcome).
PrecheckOutcome RunPrecheck(TFormZtbWty& window, const PrecheckRequest& request);

// The rows of a table under the columns of its grid (ResultGridColumns).
FindingTable FindingTableOf(platform::forms::MemTable& table);

}  // namespace precheck
