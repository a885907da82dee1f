// The settings of the environment that take a number (KDXML_LOCK_WAIT, the archive limits, the crash
// tests' steps): one that is set to something other than such a number is refused when the host starts,
// before any of them is read, so that no command runs on a value taken silently as another.
#pragma once

#include <string>

namespace kdxml_host {

// The refusal of the first setting that takes a number and is given none ("the setting KDXML_LOCK_WAIT
// is “abc”, where it takes a number of seconds, 0 or more (...)"); "" when every such setting is unset,
// empty or a number it takes.
std::string NumberSettingProblem();

}  // namespace kdxml_host
