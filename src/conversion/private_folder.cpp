#include "conversion/private_folder.h"

#include <stdlib.h>

#include "conversion/archive.h"

namespace conversion {

PrivateFolder::PrivateFolder(std::string_view prefix, const std::filesystem::path& parent) {
  std::error_code ec;
  std::filesystem::path folder = parent.empty() ? std::filesystem::temp_directory_path(ec) : parent;
  if (ec) return;
  std::string pattern = (folder / (std::string(prefix) + "XXXXXX")).string();
  if (mkdtemp(pattern.data())) path_ = pattern;
}

PrivateFolder::~PrivateFolder() {
  if (!path_.empty()) DeleteFolder(path_.string(), true);
}

}  // namespace conversion
