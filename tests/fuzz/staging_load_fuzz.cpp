// Feeds bytes as an exchange file to the regional browse window's load, and the same bytes to the
// national one: each refuses what is not its standard, ends a broken load with one message and never
// crashes or writes outside its staging folder; the sanitizers report any memory fault. The seed
// corpus holds files of both standards.
#include <cstddef>
#include <cstdint>

#include "browse/regional_viewer.h"
#include "browse/national_viewer.h"
#include "fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzzing::ScratchHost host("staging");
  const std::string file = host.WriteInput("input.xml", data, size).string();
  {
    browse::TFormReadZtb regional;
    regional.FormShow();
    regional.OpenZtbFile(file, 0);
    regional.FormClose();
  }
  {
    browse::TFormReadZtb_Gb national;
    national.FormShow();
    national.LoadGbXml(file);
    national.FormClose();
  }
  return 0;
}
