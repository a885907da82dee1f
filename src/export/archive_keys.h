// The keys of a project's [工程档案] (its 000.GC) that the system reads: the ones an export requires
// to be filled, with the finding it shows for an empty one, and every key read anywhere.
#pragma once

#include <string_view>
#include <vector>

#include "common/bid_form_mode.h"

namespace xml_export {

struct RequiredArchiveKey {
  std::string_view key;
  std::string_view message;  // the finding shown when the key is empty ("投标人为空!")
};

// The keys an export of the mode requires, in the order it tests them: 工程编号 and 工程名称 for
// every kind, then the kind's own (a bid: 施工单位, 工期要求, 项目经理).
std::vector<RequiredArchiveKey> RequiredArchiveKeys(BidFormMode mode);

// Every key of a project's [工程档案] that an import, export or conversion reads.
const std::vector<std::string_view>& ProjectArchiveKeysRead();

}  // namespace xml_export
