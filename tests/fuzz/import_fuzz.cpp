// Feeds bytes as an exchange file through the headless import (Zj_XmlTb) into a scratch program
// folder. The import must neither crash nor write outside the project folder it was given; the
// sanitizers report any memory fault.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "exports/exports.h"
#include "fuzz_host.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzzing::ScratchHost scratch("import");
  const std::filesystem::path file = scratch.WriteInput("input.gxtb", data, size);
  const std::filesystem::path project = scratch.root / "用户文件" / "F";
  const std::string root_text = platform::Utf8ToCp936(scratch.root.string() + "/");
  const std::string file_text = platform::Utf8ToCp936(file.string());
  const std::string project_text = platform::Utf8ToCp936(project.string());
  Zj_XmlTb(0, root_text.c_str(), file_text.c_str(), project_text.c_str());
  std::filesystem::remove_all(project);
  return 0;
}
