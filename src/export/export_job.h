// The export job: writes the host's current project as a tender, bid or control-price file (or a
// filing file of one of these kinds). It asks for the target file, checks the project in a fixed order
// and stops or asks on the findings, writes the file, re-checks a bid or control-price file, hands the
// file to the external converter and, for a bid, offers the five-point pre-check.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/bid_form_mode.h"
#include "export/export_checks.h"
#include "export/project_export.h"

namespace xml_export {

// What the electronic-bid window (or the host program) gives the job.
struct ExportRequest {
  BidFormMode mode = BidFormMode::Bid;  // Tender, Bid or ControlPrice
  bool filing = false;                  // FilingMode
  bool new_standard = false;            // NewStandard
  bool host_is_v17 = true;              // HostIsV17
  std::string root_folder;              // RootFolder, ending with a separator
  std::string user_files_dir;           // UserFilesDir
  std::string project_no;               // ProjectNo

  // The user's choices. One that is unset is asked at the point of the road where the job needs it, by
  // the dialog or question a person at the window sees there; one that is set is taken without asking.
  std::optional<std::string> target;           // the file to write (the save dialog); "" writes none
  std::optional<bool> replace_existing;        // an existing target is replaced (是否覆盖原有文件？)
  std::optional<bool> go_on_past_findings;     // the answer to every question whether to go on exporting
  std::optional<bool> skip_analysis_tables;    // control price: the analysis tables are left out
  std::optional<bool> keep_zero_measures;      // bid: measure items whose cost is 0 are written
  std::optional<std::string> precheck_tender;  // bid: the tender file of the five-point pre-check; "" none

  // The command that exports the file again over itself and hands it over, which a stop that comes once
  // the file is in place and before its hand-off names as the way on; "" names none.
  std::string export_again;
};

// What one run did, for the command line and the tests.
struct ExportOutcome {
  bool written = false;                // the file was saved
  std::string file;                    // the chosen file name
  std::optional<std::string> recheck;  // the re-check's report (bid and control price)
  bool handoff = false;                // ztb.ini names the file
  // Why the written file was not handed to the converter (ztb.ini left as it was, no converter started):
  // another export's hand-off holding ztb.ini beyond the wait, 集成工具's files that this user cannot
  // read or replace, a link or anything but a file at either name, or a converter of another user's
  // (converter_handoff.h); "" when the
  // hand-off was made or not reached. Also in `faults`.
  std::string handoff_error;
  std::string converter;  // the converter's path when a start was tried
  bool converter_started = false;
  std::string error;                      // the message that stopped the job or the failure that ended it
  std::vector<std::string> items_left_out;  // bill items and quotas left out: their quantity is no number
  // The faults shown along the way that did not stop the job: a database or table that could not be
  // opened (its message naming whose file, the file and the table; the file is written without what it
  // holds), a unit whose tender materials were not updated, a converter that would not start, a
  // five-point pre-check that could not run.
  std::vector<std::string> faults;
  // The question whether to go on that the request answered No, which stopped the job.
  std::optional<std::string> declined_question;
  // The findings of a check before writing stopped the job (its report or message shown, in `error`).
  bool stopped_on_findings = false;

  // The job did its work: the file is written and nothing failed on the way. Notices (a unit whose total
  // is 0, the items left out) do not count.
  bool Succeeded() const { return written && error.empty() && faults.empty(); }
};

// Runs the export. Every stop is orderly: its message or report has been shown. A database or table that
// cannot be opened does not stop it: its reader passes it over (an empty section, a unit with its
// attributes only) and the outcome keeps its message in `faults`. A failure raised inside (a database,
// document or file error, data the writers cannot use, a unit folder without 000.GC, a unit summary
// without 费用_专业汇总表) is shown as an error and ends the job; a file is then not written, or left as
// the earlier one.
ExportOutcome ExportBidFile(const ExportRequest& request, ExportChecks& checks = SystemExportChecks(),
                            const ExportSeams& seams = DefaultExportSeams(), std::string_view today = {});

// The project-tree test of a tender or control-price export on 项目_工程项目 (names not empty, no name
// twice ignoring ASCII case, the last row of level 3 or more of level 3): the message of the first
// fault, or nullopt when it passes or when the table cannot be opened (after the database message).
std::optional<std::string> ProjectTreeFault(platform::db::Connection& project_db);

// The messages of the empty archive keys of the project's 000.GC for the kind, in order.
std::vector<std::string> ArchiveFindings(const std::string& project_ini, BidFormMode mode);

}  // namespace xml_export
