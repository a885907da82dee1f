// The import's own failure: what stops an import that cannot go on, its message the text the user
// sees. The import job catches it with the layers' errors, shows it and puts it into its outcome.
#pragma once

#include <stdexcept>

namespace bidform {

class ImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace bidform
