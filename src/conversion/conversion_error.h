// What stops a conversion (a unit upgrade, a pricing import): its message is the text the user sees.
#pragma once

#include <stdexcept>

namespace conversion {

class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What keeps this user from the job before it changes anything: another user's project or name in the
// way, told in the host's words (ConversionRequest::show_refusal shows it).
class ConversionRefusal : public ConversionError {
 public:
  using ConversionError::ConversionError;
};

}  // namespace conversion
