// The hash of a text for unordered containers keyed by std::string that are also asked with
// std::string_view keys (heterogeneous lookup), so a lookup needs no copy of the key.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace platform {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

}  // namespace platform
