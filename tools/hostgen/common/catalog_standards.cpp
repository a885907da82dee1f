// The quota standards of the installation and the small libraries of the standards beside the
// catalog's own: a few quotas each, consuming the catalog's resources, enough for a sample unit of
// that standard to import and price.
#include "hostgen/common/catalog.h"

namespace hostgen {

namespace {

// clang-format off
const std::vector<CatalogQuota> kInstall2008 = {
    {"C2-263", "C2-263", "成套配电箱安装 悬挂嵌入式 半周长1.0m以内", "台", 1, "建筑工程",
     112.40, 18.60, 0, 22.48, 11.99, {{"000101002", 0.94}, {"180101001", 1}}},
    {"C8-101", "C8-101", "室内镀锌钢管 螺纹连接 DN25", "10m", 10, "建筑工程",
     186.20, 42.80, 3.10, 37.24, 19.86, {{"000101002", 1.55}, {"030101005", 0.9}, {"341101001", 0.06}}},
    {"C8-1", "C8-1", "管沟人工挖土方 三类土", "100m3", 100, "土石方工程",
     2650.00, 0, 0, 397.50, 212.00, {{"000101001", 30.42}}},
};

// Order matters, as in the other libraries: QuotaUnder counts through the entries that share a fee
// table, so inserting or moving one changes which quota is picked. The number after the unit text
// is the multiple in it, 10 for 10m and 1000 for 1000m3, so the two must change together.
const std::vector<CatalogQuota> kInstall2015 = {
    {"C4-272", "C4-272", "成套配电箱安装 落地式", "台", 1, "建筑工程",
     168.30, 26.40, 12.80, 33.66, 17.95, {{"000101002", 1.40}, {"180101001", 1}, {"990401025", 0.02}}},
    {"C10-38", "C10-38", "给水管道 室内钢塑复合管 螺纹连接 DN32", "10m", 10, "建筑工程",
     204.60, 51.20, 2.40, 40.92, 21.82, {{"000101002", 1.71}, {"030101005", 0.6}, {"341101001", 0.08}}},
    {"C1-12", "C1-12", "管沟土方 机械开挖 三类土", "1000m3", 1000, "土石方工程",
     680.00, 0, 4012.50, 702.38, 374.60, {{"000101001", 7.81}, {"990101015", 4.94}}},
};

const std::vector<CatalogQuota> kMunicipal2007 = {
    {"D2-210", "D2-210", "水泥混凝土路面 C20 厚20cm", "100m2", 100, "建筑工程",
     1986.00, 6530.40, 185.20, 326.60, 174.18, {{"000101002", 16.55}, {"800201001", 20.4}, {"341101001", 5.2}}},
    {"D5-88", "D5-88", "排水管道 混凝土管铺设 DN400", "100m", 100, "建筑工程",
     2410.60, 1180.30, 420.50, 426.30, 227.36, {{"000101002", 20.09}, {"800101002", 0.52}, {"990401025", 0.65}}},
    {"D1-6", "D1-6", "人工挖沟槽土方 三类土 深2m以内", "100m3", 100, "土石方工程",
     3120.40, 0, 0, 468.06, 249.63, {{"000101001", 35.83}}},
};

const std::vector<CatalogQuota> kDemolition2011 = {
    {"F1-8", "F1-8", "拆除砖墙 一砖墙", "10m3", 10, "建筑工程",
     862.50, 0, 0, 129.38, 69.00, {{"000101001", 9.90}}},
    {"F2-14", "F2-14", "拆除混凝土构件 有筋", "10m3", 10, "建筑工程",
     1468.20, 8.60, 215.40, 252.54, 134.69, {{"000101001", 16.86}, {"990401025", 0.46}, {"341101001", 0.4}}},
    {"F5-2", "F5-2", "建筑垃圾外运 运距1km以内", "10m3", 10, "土石方工程",
     96.40, 0, 402.50, 74.84, 39.91, {{"000101001", 1.11}, {"990401025", 1.0}}},
};
// clang-format on

}  // namespace

// The list is built on the first call and lives until the program ends, so pointers into it stay
// valid. A null library marks a standard that is known by name but has no quotas of its own;
// QuotaUnder then keeps the catalog's quota.
const std::vector<CatalogQuotaStandard>& QuotaStandards() {
  static const std::vector<CatalogQuotaStandard> standards = {
      {kQuotaRuleName, kQuotaLibraryNo, &Quotas()},
      {"安装2013", "45020113", nullptr},
      {"市政2014", "45030114", nullptr},
      {"园林2013", "45040113", nullptr},
      {"园林养护2010", "45050110", nullptr},
      {"拆除2011", "45090111", &kDemolition2011},
      {"安装拆除2013", "45090213", nullptr},
      {"安装2008", "45020108", &kInstall2008},
      {"安装2015", "45020115", &kInstall2015},
      {"市政2007", "45030107", &kMunicipal2007},
  };
  return standards;
}

// The name must match exactly. Null means the name is not listed; a listed standard may still have
// a null library.
const CatalogQuotaStandard* FindQuotaStandard(std::string_view name) {
  for (const auto& standard : QuotaStandards())
    if (standard.name == name) return &standard;
  return nullptr;
}

// Stops at the first unknown rule and names only that one; an empty text means every rule was
// found, which includes an empty list.
std::string UnknownQuotaRules(const std::vector<std::string>& rules) {
  for (const std::string& rule : rules) {
    if (FindQuotaStandard(rule)) continue;
    std::string known;
    for (const auto& standard : QuotaStandards())
      known += (known.empty() ? "" : ", ") + std::string(standard.name);
    return "no quota standard " + rule + " in the installation (it has " + known + ")";
  }
  return {};
}

// The quota must be the element of Quotas() itself, because its place is found by address: a copy
// would match nothing and count every quota of its fee table.
const CatalogQuota& QuotaUnder(const CatalogQuotaStandard& standard, const CatalogQuota& quota) {
  if (standard.library == nullptr || standard.library == &Quotas()) return quota;
  const auto same_table = [&quota](const CatalogQuota& other) { return other.fee_table == quota.fee_table; };
  // The quota's place among the catalog's quotas of its fee table picks the library's quota.
  std::size_t place = 0;
  for (const auto& own : Quotas()) {
    if (&own == &quota) break;
    if (same_table(own)) ++place;
  }
  std::vector<const CatalogQuota*> candidates;
  for (const auto& other : *standard.library)
    if (same_table(other)) candidates.push_back(&other);
  // With no quota of that fee table the whole library becomes the choice, which keeps the modulus
  // below from being zero as long as the library has entries.
  if (candidates.empty())
    for (const auto& other : *standard.library) candidates.push_back(&other);
  // Places beyond the candidates wrap round: with two candidates, places 0, 1, 2 give the first,
  // the second and the first again.
  return *candidates[place % candidates.size()];
}

}  // namespace hostgen
