// JSON output of the host's commands.
#pragma once

#include <string>
#include <string_view>

namespace kdxml_host {

// The text as a JSON string, quotes included; control characters escaped as \u00XX.
std::string Json(std::string_view text);

}  // namespace kdxml_host
