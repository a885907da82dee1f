// What the conversion's jobs hand the unit database upgrade: the host's version, the quantity rule
// picked, whether resources keep their prices, the program folder and a progress bar; and the quota
// library's resources, read once per unit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/keyed_rows.h"

namespace platform::db {
class Connection;
}

namespace conversion {

// The quantity rules of the dialog TFormGcl.
inline constexpr std::string_view kNationalRule = "按国标规则";
inline constexpr std::string_view kThreeDecimalsRule = "保留3位小数";

struct UpgradeContext {
  std::uint8_t TargetIsV17 = 0;  // 1: the host is V17
  std::string QuantityRule;      // kNationalRule, kThreeDecimalsRule or empty
  std::uint8_t UpgradeMode = 0;  // 0: resources take the library's prices; else they keep their own
  std::string ProgramFolder;     // HostExeFolder: the quota libraries and 集成工具\GxZb.QnSys
  // Moves a progress bar: (position, total); may be empty.
  std::function<void(int position, int total)> Progress;
};

// One row of the quota library's 资源库.
struct LibraryResource {
  std::string name;   // 名称
  std::string unit;   // 单位
  std::string price;  // 基价, as text
  std::string vat;    // 增值税率, as text
};

// The library's resources by their exact 编号; the first row of a code wins.
class ResourceIndex {
 public:
  // Reads 资源库 of the open library; DbError when it cannot.
  void Load(platform::db::Connection& library);
  const LibraryResource* Find(std::string_view code) const;

 private:
  std::vector<LibraryResource> rows_;
  KeyedRows rows_by_code_;
};

}  // namespace conversion
