// A folder made for one job (an unpack, a listing, a pricing import) that nobody else uses: a fresh
// mkdtemp name, removed with everything in it when the scope ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace conversion {

class PrivateFolder {
 public:
  // Makes <parent>/<prefix>XXXXXX; the parent is the temporary folder when empty. path() is empty
  // when the folder could not be made.
  explicit PrivateFolder(std::string_view prefix, const std::filesystem::path& parent = {});
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string text() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace conversion
