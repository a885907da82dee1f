// A program folder with a mapping file and a project whose unit folders are built by hand, for the
// section writers: each test writes only the INI keys and table rows its rule needs.
#pragma once

#include <string>
#include <string_view>

#include "common/bid_form_mode.h"
#include "export/export_context.h"
#include "platform/xml.h"
#include "fixtures/scratch_folder.h"

namespace export_test {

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
