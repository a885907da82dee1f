// The hand-off of a written file to the external converter, through the two files of the program
// folder's 集成工具 that every user who exports reads and replaces: GxZb.QnSys (its entry of the
// validation file) and ztb.ini (the file to convert), then the converter PXmlC.exe started.
#pragma once

#include <string>

#include "export/export_job.h"

namespace xml_export {

// Hands the written file (outcome.file) to the converter and records how it went in the outcome
// (handoff, handoff_error, converter, converter_started, faults), showing what the job shows: "转换完毕!",
// or that the file was written but not handed over, and why.
//
// One export's hand-off at a time: ztb.ini is locked from before GxZb.QnSys is written; the converter's
// keeper (platform::HeldStart) locks the new ztb.ini before it is renamed into place and keeps the lock
// exactly as long as the converter runs. Neither file is ever written or made through a link: ztb.ini,
// when it is missing, is made in 集成工具 itself, and a link or anything but a file at either name is
// refused, naming it. Both are replaced through a new file that keeps the old one's mode and group. A
// hand-off that cannot be made leaves the written file as it is and is told as a fault, naming the file
// that stood in the way and, where this user may not read or replace it, its owner and mode and what
// the program folder's administrator must do. So is a converter that is not the program folder's
// (platform::OpenProgramFile: another user's file, or link, at PXmlC.exe, a file others may change, a
// script that cannot start here), which is never started; the converter started is the file judged
// then, whatever another user puts at its name afterwards.
void HandOffToConverter(const ExportRequest& request, ExportOutcome& outcome);

// What is said of a file that is written and was not handed to the converter: "the file is written, but
// it was not handed to the converter (集成工具/ztb.ini does not name it)".
std::string NotHandedOverText();

// The way on for such a file: "`AGAIN` writes it again and hands it over", `again` being the command
// that exports it again over itself.
std::string HandOverAgainText(const std::string& again);

// What a stop leaves once the written file is in place at `file` and before it is handed over: "the
// file FILE was in place (in place of the earlier file, when `replaced`): the file is written, but it
// was not handed to the converter (…); `AGAIN` writes it again and hands it over" (the way on left out
// when `again` is empty).
std::string InPlaceNotHandedOverText(const std::string& file, bool replaced, const std::string& again);

}  // namespace xml_export
