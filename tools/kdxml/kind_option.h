// The --kind option of the commands that write or print an export: the kind of file, by its name on
// the command line.
#pragma once

#include <CLI/CLI.hpp>
#include <string_view>

#include "common/bid_form_mode.h"

namespace kdxml_host {

// Adds --kind to the command: "tender", "bid" or "control-price" into kind (which keeps its value,
// Bid by default, when the option is not given); any other name is a usage error that says so
// ("--kind must be tender, bid or control-price").
void AddKindOption(CLI::App& command, BidFormMode& kind);

// The name --kind gives the kind by ("tender", "bid", "control-price").
std::string_view KindName(BidFormMode kind);

}  // namespace kdxml_host
