// The files of the program folder that commands read and `init-host` writes (the mapping file, the
// template work database): one that is missing is told as missing, naming it, what reads it and the
// way on, before the command reads anything else.
#pragma once

#include <initializer_list>
#include <string>

#include "kdxml/host_session.h"

namespace kdxml_host {

// A file of the program folder: its path there and what it is to the user.
struct ProgramFile {
  const char* path;  // relative to the program folder ("集成工具/GxZb.QnSys")
  const char* what;  // "mapping file"
  const char* read_by;  // the commands that read it, for the refusal
};

// 集成工具/GxZb.QnSys: the codes, units and cells the exports, checks and imports map through.
extern const ProgramFile kMappingProgramFile;
// 工作库/工程库.DB: the template every imported project's work database is copied from.
extern const ProgramFile kTemplateWorkDbProgramFile;

// "the program folder R lacks its mapping file 集成工具/GxZb.QnSys (文件或文件夹不存在), which every export
// and check reads; `kdxml --root R init-host --overwrite` writes it again", the command given to the
// folder's owner or the administrator when this user is not its owner; empty when `file` is there
// (whatever stands there: what cannot be read is told by its reader).
std::string MissingProgramFileText(const HostOptions& options, const std::string& root, const ProgramFile& file);

// Refuses the command (exit status 1) with MissingProgramFileText for the first of `files` that is
// missing from the program folder `root`, and gives true; false when all are there.
bool RefuseMissingProgramFiles(HostOptions& options, const std::string& root,
                               std::initializer_list<const ProgramFile*> files);

}  // namespace kdxml_host
