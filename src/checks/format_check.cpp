#include "checks/format_check.h"

#include "common/settings.h"
#include "platform/process.h"
#include "platform/shared_folders/paths.h"

namespace checks {

FormatCheckOutcome RunFormatCheck(const FormatCheckRequest&) {
  FormatCheckOutcome outcome;
  outcome.program = FormatValidatorPath();
  outcome.found = platform::FindProgram(outcome.program).has_value();
  std::string error;
  outcome.started = StartFormatValidator(&outcome.refusal, &error);
  // An executable file that could not be started is not said to be: why is told as a refusal is.
  if (!outcome.started && outcome.found && outcome.refusal.empty()) outcome.refusal = error;
  return outcome;
}

}  // namespace checks

std::string FormatValidatorPath() {
  return platform::PathText(platform::ResolvePath(HostExeFolder() + "/xmltest.exe"));
}

bool StartFormatValidator(std::string* refusal, std::string* error) {
  const platform::ProgramFile program = platform::OpenProgramFile(FormatValidatorPath());
  if (refusal) *refusal = program.refusal;
  return platform::StartDetached(program, {}, error);
}
