// The format check (格式验证): starts the format validator of the program folder and does not wait for
// it. The check window's button and the command line both run it through RunFormatCheck.
#pragma once

#include <string>

namespace checks {

// Nothing to choose: the validator is the program folder's.
struct FormatCheckRequest {};

struct FormatCheckOutcome {
  std::string program;  // the validator's file (FormatValidatorPath)
  // The validator is there, an executable file: the check could start it.
  bool found = false;
  // It was started (it may still fail on its own, unseen: nobody waits for it).
  bool started = false;
};

// Starts the validator with no arguments; nothing is shown, whether it started or not.
FormatCheckOutcome RunFormatCheck(const FormatCheckRequest& request);

}  // namespace checks

// The file of the format validator: "xmltest.exe" in the host's program folder (HostExeFolder), the
// name matched without regard to case.
std::string FormatValidatorPath();

// Starts the format validator with no arguments and does not wait for it. True when it was started;
// false, with nothing shown, when it is missing or cannot be executed.
bool StartFormatValidator();
