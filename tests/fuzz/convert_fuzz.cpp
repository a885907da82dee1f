// Feeds bytes to the conversion's readers of outside text: as the archiver's listing of an archive
// (the parser and the entry checks that refuse an archive whole), as the material memo of a quota row
// upgraded against a small resource library, and as a unit and a quantity (cut at the first line break)
// rounded by both quantity rules. None may crash, hang or trip a sanitizer; a listing that names a path
// leaving the target must be refused.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "conversion/archive.h"
#include "conversion/memo_upgrade.h"
#include "conversion/unit_upgrade.h"
#include "hostgen/install/host_install.h"
#include "platform/db/connection.h"

namespace {

namespace fs = std::filesystem;

// A program folder with the quantity decimals of the demo installation, and a library of a few
// resources whose codes the seed memos use.
struct Fixture {
  fs::path root;
  conversion::ResourceIndex library;
  conversion::ArchiveSettings settings;
  Fixture() {
    root = fs::temp_directory_path() / ("kdxml-convert-fuzz-" + std::to_string(getpid()));
    fs::remove_all(root);
    hostgen::WriteHostInstallation(root);
    platform::db::Connection connection;
    connection.open_memory();
    connection.exec(
        "CREATE TABLE 资源库 (编号 TEXT, 名称 TEXT, 单位 TEXT, 基价 TEXT, 增值税率 TEXT);"
        "INSERT INTO 资源库 VALUES ('000101001', '普工', '工日', '92.5', '0'),"
        " ('341101001', '水', 'm3', '3.6', '9'), ('ZD0001', '电', 'kW·h', '0.85', '13'),"
        " ('341101001', '重复', 't', '1', '1');");
    library.Load(connection);
    settings.max_bytes = 1 << 20;
    settings.max_entries = 64;
  }
  ~Fixture() { fs::remove_all(root); }
};

// A name that leaves the folder it is unpacked into.
bool Escapes(std::string_view name) {
  return name.starts_with('/') || name == ".." || name.starts_with("../") || name.ends_with("/..") ||
         name.find("/../") != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string problem = conversion::ListingProblem(bytes, fixture.settings);
  // Every "Path = " line names an entry: one that escapes must make the listing refused.
  for (std::size_t at = 0; problem.empty() && (at = bytes.find("Path = ", at)) != std::string_view::npos; at += 7) {
    if (at != 0 && bytes[at - 1] != '\n') continue;
    std::string_view name = bytes.substr(at + 7, bytes.find('\n', at) - at - 7);
    if (name.ends_with('\r')) name.remove_suffix(1);
    if (Escapes(name)) std::abort();
  }

  conversion::UpgradeMaterialMemo(bytes, fixture.library);

  const std::size_t cut = bytes.find('\n');
  const std::string_view unit = bytes.substr(0, cut);
  const std::string_view quantity = cut == std::string_view::npos ? std::string_view() : bytes.substr(cut + 1);
  static const conversion::QuantityDecimals decimals(fixture.root.string());
  for (std::string_view rule : {conversion::kNationalRule, conversion::kThreeDecimalsRule})
    conversion::RoundQuantity(rule, decimals, unit, quantity);
  return 0;
}
