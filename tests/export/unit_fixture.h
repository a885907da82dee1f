// A program folder with a mapping file and a project whose unit folders are built by hand, for the
// section writers: each test writes only the INI keys and table rows its rule needs.
#pragma once

#include <string>
#include <string_view>

#include "common/bid_form_mode.h"
#include "unitdata/unit_data.h"
#include "platform/xml.h"
#include "fixtures/scratch_folder.h"

namespace export_test {

// The columns of the host's bill tables (预算_分部和措施表, 预算_税前表) that the writers read.
inline constexpr const char* kBillColumns =
    "(Sort REAL, Mark TEXT, 编号 TEXT, 名称 TEXT, 单位 TEXT, 工程量 TEXT, 附注信息 TEXT, 综合单价 REAL,"
    " 人工费 REAL, 附材费 REAL, 机械费 REAL, 主材费 REAL, 设备费 REAL, 管理费 REAL, 利润 REAL, 暂估价 REAL,"
    " 综合合价 REAL, 材料 TEXT, 公式 TEXT, 汇总_专业取费 TEXT)";

class UnitFixture {
 public:
  UnitFixture();

  const std::string& root_folder() const { return root_folder_; }  // ends with a separator
  // The folder text of a unit of the project (made by the first call that writes into it).
  std::string UnitDir(std::string_view unit = "11") const;

  void Mapping(std::string_view section, std::string_view key, std::string_view value);
  void UnitIni(std::string_view section, std::string_view key, std::string_view value,
               std::string_view unit = "11");
  // A line of GxZb.Gf [取费标准].
  void FeeList(std::string_view id, std::string_view value, std::string_view unit = "11");
  // A fee table of the unit: its line in 000.gc [专业工程取费表] and a table (Sort, 费用) whose one row
  // carries the total.
  void FeeTable(std::string_view key, std::string_view table, double total, std::string_view unit = "11");
  // The unit's default fee table, 000.gc [默认取费表] 专业工程取费表.
  void DefaultFeeTable(std::string_view key, std::string_view unit = "11");
  // Runs SQL on the unit's 工程库.DB or 汇总库.DB (created when missing).
  void Work(std::string_view sql, std::string_view unit = "11");
  void Summary(std::string_view sql, std::string_view unit = "11");
  // The unit's fee summary 费用_专业汇总表 (Sort, 项目输出), empty, unless the unit has one: every
  // unit's summary database holds it, and the export reads the unit's tax method from it.
  void FeeSummary(std::string_view unit = "11");

  xml_export::ExportContext Job(BidFormMode mode) const;
  // One section of the unit written on its own, after the fee-standard section has built the unit's
  // state: the dump of the section element; "" when the unit's databases could not be opened.
  using SectionWriter = void (*)(const xml_export::ExportContext&, xml_export::UnitContext&, platform::xml::Node);
  std::string Write(const xml_export::ExportContext& job, std::string_view section, SectionWriter writer,
                    std::string_view unit = "11") const;

 private:
  fixtures::ScratchFolder scratch_;
  std::string root_folder_;
};

}  // namespace export_test
