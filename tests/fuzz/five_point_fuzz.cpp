// Feeds bytes as the tender file and then as the bid file of the five-point pre-check, the other side
// being a small sample file. The pre-check must neither crash nor hang on any file, and must leave no
// scratch file behind; the sanitizers report any memory fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "checks/check_window.h"
#include "fuzz_host.h"
#include "hostgen/samples/sample_xml.h"
#include "platform/ui.h"

namespace {

namespace fs = std::filesystem;

struct Scratch {
  fs::path root;
  fs::path tender;
  fs::path bid;
  fuzzing::QuietBackend backend;  // messages are expected for bad input
  platform::ui::BackendScope scope{backend};
  Scratch() {
    root = fs::temp_directory_path() / ("kdxml-fuzz-five-point-" + std::to_string(getpid()));
    fs::remove_all(root);
    hostgen::SampleOptions options;
    options.units = 1;
    options.items_per_unit = 2;
    options.quotas_per_item = 1;
    tender = root / "tender.gxzb";
    hostgen::WriteSampleFile(tender, options);
    options.kind = hostgen::SampleKind::kBid;
    bid = root / "bid.gxtb";
    hostgen::WriteSampleFile(bid, options);
  }
  ~Scratch() { fs::remove_all(root); }
};

void RunPrecheck(const fs::path& tender, const fs::path& bid) {
  TFormCheck window;
  std::string report;
  window.RunTenderBidPrecheck(tender.string(), bid.string(), report);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  const fs::path input = scratch.root / "input.xml";
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  RunPrecheck(input, scratch.bid);
  RunPrecheck(scratch.tender, input);
  // Nothing but the three files may stay in the scratch folder.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch.root)) ++files;
  if (files != 3) std::abort();
  return 0;
}
