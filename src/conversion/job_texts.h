// What the conversion's jobs share: the version a host stamps and the message of a refused archive.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "conversion/archive.h"
#include "platform/shared_folders/paths.h"

namespace conversion {

inline std::string VersionText(bool host_is_v17) { return host_is_v17 ? "V17" : "V16"; }

// "工程文件不正确！" with the reason the archive was refused.
inline std::string BadArchiveText(std::string_view reason) {
  return "工程文件不正确！\r\n" + std::string(reason);
}

// The message of an unpack of archive into target that failed: "工程文件不正确！" with the reason when
// the archive is at fault; for a failure of the system under it (a full disk ...), the archive, the
// folder and the operating system's reason, for the archive is sound.
inline std::string UnpackFailureText(std::string_view archive, std::string_view target,
                                     const UnpackOutcome& failed) {
  if (!failed.system_failure) return BadArchiveText(failed.reason);
  return "无法把 " + platform::ShownPath(archive) + " 解压到 " + platform::ShownPath(target) + "：" +
         failed.reason;
}

// The rule picked through the request's choice, checked: a national rule without [工程量类型] in
// 集成工具\GxZb.QnSys would make every quantity whole, so it is refused. Nullopt when the user
// cancelled; throws ConversionError for the refused rule.
struct ConversionRequest;
std::optional<std::string> PickQuantityRule(const ConversionRequest& request, std::string_view preset);

}  // namespace conversion
