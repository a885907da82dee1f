// What every fuzz target shares: a scratch program folder with the demo host installation, declared
// as the host's executable folder, and a UI backend that shows nothing (messages are expected for bad
// input). One per process, removed at exit.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/settings.h"
#include "hostgen/install/host_install.h"
#include "platform/ui.h"

namespace fuzzing {

class QuietBackend : public platform::ui::DefaultBackend {
 public:
  void Show(const platform::ui::Prompt&) override {}
  void ShowStatus(const platform::ui::StatusView&) override {}
};

struct ScratchHost {
  std::filesystem::path root;
  QuietBackend backend;
  platform::ui::BackendScope scope{backend};
  explicit ScratchHost(const std::string& name) {
    root = std::filesystem::temp_directory_path() / ("kdxml-fuzz-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    hostgen::WriteHostInstallation(root);
    SetHostExeFolder(root.string());
  }
  ~ScratchHost() { std::filesystem::remove_all(root); }
  ScratchHost(const ScratchHost&) = delete;
  ScratchHost& operator=(const ScratchHost&) = delete;

  // Writes the bytes as the file `name` in the program folder; returns its path.
  std::filesystem::path WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) const {
    const std::filesystem::path file = root / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
  }
};

}  // namespace fuzzing
