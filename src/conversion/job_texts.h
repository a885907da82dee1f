// What the conversion's jobs share: the version a host stamps and the message of a refused archive.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace conversion {

inline std::string VersionText(bool host_is_v17) { return host_is_v17 ? "V17" : "V16"; }

// "工程文件不正确！" with the reason the archive was refused.
inline std::string BadArchiveText(std::string_view reason) {
  return "工程文件不正确！\r\n" + std::string(reason);
}

// The rule picked through the request's choice, checked: a national rule without [工程量类型] in
// 集成工具\GxZb.QnSys would make every quantity whole, so it is refused. Nullopt when the user
// cancelled; throws ConversionError for the refused rule.
struct ConversionRequest;
std::optional<std::string> PickQuantityRule(const ConversionRequest& request, std::string_view preset);

}  // namespace conversion
