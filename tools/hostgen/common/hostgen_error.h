// The error the host generator's own steps raise (packing an archive, preparing a project to pack): a
// std::runtime_error whose message is the text the user sees. What a layer below raises (a database's
// DbError) passes through as it is.
#pragma once

#include <stdexcept>

namespace hostgen {

class HostgenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace hostgen
