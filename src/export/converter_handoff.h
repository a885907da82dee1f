// The hand-off of a written file to the external converter, through the two files of the program
// folder's 集成工具 that every user who exports reads and replaces: GxZb.QnSys (its entry of the
// validation file) and ztb.ini (the file to convert), then the converter PXmlC.exe started.
#pragma once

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
// (platform::OpenProgramFile: another user's file, or link, at PXmlC.exe), which is never started; the
// converter started is the file judged then, whatever is put at its name afterwards.
void HandOffToConverter(const ExportRequest& request, ExportOutcome& outcome);

}  // namespace xml_export
