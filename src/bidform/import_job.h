// The import job: a tender or control-price exchange file imported into a host project. Two roads:
// the window road, where the user picks the file and types the project number and the project is made
// as a new folder of the projects folder, and the headless road of Zj_XmlTb, where the host gives the
// file and the project folder. The file is loaded and checked, and the host files the import reads are
// looked for, before any folder is made; an import that stops half way takes the project it made
// away again. Every stop is told to the user; what the file held that the import could not take as it
// stands is shown once at the end.
#pragma once

#include <string>

#include "bidform/import_context.h"
#include "common/bid_form_mode.h"

namespace bidform {

// What the electronic-bid window (or the host) gives the job.
struct ImportRequest {
  // ImportTender or ImportControlPrice.
  ::BidFormMode mode = ::BidFormMode::ImportTender;
  std::string root_folder;      // the program folder, ending with a separator
  std::string projects_folder;  // the host's projects: the window road makes the project in it
  bool host_is_v17 = false;    // the host is version V17
  bool ini_says_v16 = false;   // the host's settings file names version V16
  // The headless road only: the exchange file and the project folder (the window road asks).
  std::string exchange_file;
  std::string project_folder;
};

// What one run did.
struct ImportOutcome {
  // The number the project was made under (window road), once it was accepted; empty when the run
  // ended before (no file, the number box cancelled or a number refused).
  std::string project_no;
  std::string project_folder;    // the project folder written to; empty when none was
  bool imported = false;         // the project was written to its end and kept
  bool aborted = false;          // the import stopped on a tax-method mismatch
  // What ended the run before its end: a refusal (the file, the host's files, the number), as shown, or
  // the failure that stopped the import (shown after "导入出错："). Empty when the run went through,
  // the user cancelled, or a tax-method mismatch aborted it (`aborted`, its message shown).
  std::string error;
  NameValueList imported_units;  // per unit imported, "UnitDir=工程名称"
};

// The window road: asks for the file (an open dialog filtered by the mode) and the project number,
// and imports into a new project folder of projects_folder.
ImportOutcome ImportTenderFile(const ImportRequest& request);

// The headless road: a control-price file into the project folder the request names, made when
// missing (and taken away again when the import that made it stops). Nothing escapes: every failure is
// told through the UI.
ImportOutcome ImportIntoProjectFolder(const ImportRequest& request);

}  // namespace bidform
