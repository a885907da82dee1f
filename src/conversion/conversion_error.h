// What stops a conversion (a unit upgrade, a pricing import): its message is the text the user sees.
#pragma once

#include <stdexcept>

namespace conversion {

class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace conversion
