// The economic-indicator block of every unit project of a project, each in a document of its own, as
// an export writes it (for `kdxml indicators`, the tests and the demo).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "indicators/indicator_driver.h"
#include "unitdata/unit_data.h"

namespace xml_export {

struct IndicatorBlock {
  std::string folder;      // the unit's 工程号
  std::string quota_rule;  // its 定额规则
  indicators::UnitIndicators used;
  std::string xml;         // 单位工程 holding the container and its block
};

// What one run did: the blocks of the units that could be opened, in tree order.
struct IndicatorsOutcome {
  std::vector<IndicatorBlock> blocks;
  std::string error;      // the data fault that ended the run, as it was shown
  // The databases or tables that could not be opened, as each was shown (naming the unit, the file and
  // the table); the run went on without them.
  std::vector<std::string> open_failures;

  bool Succeeded() const { return error.empty() && open_failures.empty(); }
};

// The blocks of the units of the project folder's tree (工程库.DB, table 工程项目) whose folder holds a
// 汇总库.DB, in container 指标分析 (`filing`) or 指标分析2013; `today` stands for an empty date.
IndicatorsOutcome ExportIndicatorBlocks(const ExportContext& job, const std::string& project_dir, bool filing,
                                        std::string_view today);

}  // namespace xml_export
