/*
 * Supplies two lists of 工程档案 keys: one built anew for an export mode, pairing each key with its
 * finding, and one fixed list of the keys that are read. The keys in the first list also stand in
 * the second, so a key added to one usually belongs in the other.
 */
#include "export/archive_keys.h"

namespace xml_export {

std::vector<RequiredArchiveKey> RequiredArchiveKeys(BidFormMode mode) {
  std::vector<RequiredArchiveKey> keys = {{"工程编号", "项目工程编号为空!"}, {"工程名称", "项目工程名称为空!"}};
  // Each case appends, so the two common keys stay in front; a mode without a case gets those two
  // alone.
  switch (mode) {
    case BidFormMode::Bid:
      keys.insert(keys.end(), {{"施工单位", "投标人为空!"}, {"工期要求", "投标工期为空!"}, {"项目经理", "项目经理为空!"}});
      break;
    case BidFormMode::ControlPrice:
      keys.insert(keys.end(), {{"建设单位", "招标人为空!"},
                               {"编制单位", "编制单位为空!"},
                               {"建设单位法人", "建设单位法人为空!"},
                               {"编制单位法人", "编制单位法人为空!"},
                               {"编制人", "编制人为空!"},
                               {"审核人", "审核人为空!"},
                               {"编制日期", "编制日期为空!"},
                               {"审核日期", "审核日期为空!"}});
      break;
    case BidFormMode::Tender:
      keys.push_back({"建设单位", "招标人为空!"});
      break;
    default:
      break;
  }
  return keys;
}

const std::vector<std::string_view>& ProjectArchiveKeysRead() {
  // The project's heading (工程编号, 工程名称, 计税方式), the parties of the file's heading sections,
  // the quota rule and number a conversion reads.
  static const std::vector<std::string_view> keys = {
      "工程编号", "工程名称", "计税方式", "定额规则", "工程号",     "建设单位", "建设单位法人", "编制单位",
      "编制单位法人", "编制人", "审核人", "编制日期", "审核日期", "施工单位", "施工单位法人", "工期要求",
      "投标保证金", "项目经理"};
  // Built on the first call and shared afterwards, so the reference stays valid for later callers.
  return keys;
}

}  // namespace xml_export
