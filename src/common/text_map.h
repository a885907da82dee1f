// A hash map keyed by text that is also asked with string_view keys, so lookups need no copy; the
// indexes of the loaders answer hundreds of thousands of lookups per unit with it.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "platform/text_hash.h"

template <typename Value>
using TextMap = std::unordered_map<std::string, Value, platform::TextHash, std::equal_to<>>;
