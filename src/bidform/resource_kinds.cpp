/*
 * Maps kind and supplier codes to their names through fixed tables and digit tests; the functions
 * share no state, and a code that matches nothing gives an empty text.
 */
#include "bidform/resource_kinds.h"

#include <array>
#include <utility>

namespace bidform {

namespace {

using CodeKind = std::pair<std::string_view, std::string_view>;

template <std::size_t N>
std::string FirstKindContained(std::string_view code, const std::array<CodeKind, N>& kinds) {
  // The table's order decides, not the digit's place in the code: "31" gives 人工, since "1" is
  // tried before "3".
  for (const auto& [digit, kind] : kinds)
    if (code.find(digit) != std::string_view::npos) return std::string(kind);
  return {};
}

constexpr std::array<CodeKind, 5> kResourceKinds = {
    {{"1", "人工"}, {"2", "材料"}, {"3", "机械"}, {"5", "主材"}, {"6", "设备"}}};
// With "4" ahead of "5", the code "54" gives 物料 here but 主材 from kResourceKinds.
constexpr std::array<CodeKind, 7> kMaterialKinds = {{{"1", "人工"},
                                                     {"2", "材料"},
                                                     {"3", "机械"},
                                                     {"4", "物料"},
                                                     {"5", "主材"},
                                                     {"6", "设备"},
                                                     {"7", "费用"}}};

}  // namespace

std::string ResourceKindFromCode(std::string_view code) { return FirstKindContained(code, kResourceKinds); }

std::string MaterialKindFromCode(std::string_view code) { return FirstKindContained(code, kMaterialKinds); }

std::string SupplierFromCode(std::string_view code) {
  if (code.find('1') != std::string_view::npos) return "甲供暂估";
  if (code.find('0') != std::string_view::npos) return "乙供";
  return {};
}

// Without a dot, find gives npos and substr keeps the whole code. The result views the caller's
// text, so it must not outlive it.
std::string_view KindSearchCode(std::string_view code) { return code.substr(0, code.find('.')); }

bool IsPricedByComponents(std::string_view kind) {
  return kind == "机械" || kind == "配比" || kind == "普通砼" || kind == "泵送砼";
}

}  // namespace bidform
