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
  // Why it was not started although it is there: it is refused (platform::OpenProgramFile: another
  // user's file or link at its name, a file others may change, one that cannot start here), naming it
  // and what is wrong with it, or, an executable file, it could not be executed. Empty otherwise.
  std::string refusal;
};

// Starts the validator with no arguments; nothing is shown, whether it started or not.
FormatCheckOutcome RunFormatCheck(const FormatCheckRequest& request);

}  // namespace checks

// The file of the format validator: "xmltest.exe" in the host's program folder (HostExeFolder), the
// name matched without regard to case.
std::string FormatValidatorPath();

// Starts the format validator with no arguments and does not wait for it, as the program folder's
// file (platform::OpenProgramFile: another user's, or one others may change, is never started). True
// when it was started; false, with nothing shown, when it is missing, refused or cannot be executed: the
// refusal in `refusal` where it was refused, and why it was not started in `error`.
bool StartFormatValidator(std::string* refusal = nullptr, std::string* error = nullptr);
