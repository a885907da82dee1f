// Feeds bytes as an exchange file through the headless import (Zj_XmlTb) into a scratch program
// folder. The import must neither crash nor write outside the project folder it was given; the
// sanitizers report any memory fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "exports/exports.h"
#include "hostgen/host_install.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "quiet_backend.h"

namespace {

namespace fs = std::filesystem;

struct Scratch {
  fs::path root;
  fuzz::QuietBackend backend;
  platform::ui::BackendScope scope{backend};
  Scratch() {
    root = fs::temp_directory_path() / ("kdxml-fuzz-" + std::to_string(getpid()));
    fs::remove_all(root);
    hostgen::WriteHostInstallation(root);
  }
  ~Scratch() { fs::remove_all(root); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  const fs::path file = scratch.root / "input.gxtb";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const fs::path project = scratch.root / "用户文件" / "F";
  const std::string root_text = platform::Utf8ToCp936(scratch.root.string() + "/");
  const std::string file_text = platform::Utf8ToCp936(file.string());
  const std::string project_text = platform::Utf8ToCp936(project.string());
  Zj_XmlTb(0, root_text.c_str(), file_text.c_str(), project_text.c_str());
  fs::remove_all(project);
  return 0;
}
