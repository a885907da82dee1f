// Zj_Xml and Zj_XmlTb for a host written in C++ (the command-line host): the same work, on UTF-8
// texts, giving back what the import did instead of 1. The exported functions call these. As they
// do, nothing escapes: a failure is shown to the user and goes into the outcome.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bidform/import_job.h"

namespace exports {

// What Zj_Xml does; the outcome of the import the window ran, nullopt when it ran none. A failure
// after the import (marking its project) leaves the outcome not imported, with that failure's text.
std::optional<bidform::ImportOutcome> OpenBidWindow(std::uint32_t host_window, const std::string& root_folder,
                                                    bool host_is_v17, std::int32_t left, std::int32_t top) noexcept;

// What Zj_XmlTb does: the control-price file imported into the project folder with no window.
bidform::ImportOutcome ImportControlPriceInto(const std::string& root_folder, const std::string& exchange_file,
                                              const std::string& project_folder) noexcept;

}  // namespace exports
