// The bill items of an exported file with what hangs under them: an item (清单项目) with its price
// split and its resource analysis (工料机分析表), and the quotas (定额项目) below it with their resource
// consumption. The BoQ section and the unit-price measures write their items through one writer; they
// differ only in where an item goes and which 取费标准ID it carries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/material_memo.h"
#include "platform/text_hash.h"
#include "platform/xml.h"
#include "unitdata/unit_data.h"

namespace xml_export {

// A unit as the bill writes it: the stored unit mapped through section 单位 of the mapping file; a unit
// the section does not list is written as stored, a blank one empty.
std::string ExchangeUnit(const ExportContext& job, const std::string& stored);

class BillItemWriter {
 public:
  BillItemWriter(const ExportContext& job, UnitContext& unit);
  ~BillItemWriter();

  // Reads the unit's resources (工料机, the first row of each trimmed 编号 in Sort order) and the
  // analysis filter. False when 工料机 cannot be opened ("打开库出错" shown).
  bool Open();

  // True when the bill row is an item that the export leaves out with its quotas: a quantity that is
  // there but is no number (IsNoNumber: "abc", "12 m3"), in every kind of export, noted in the unit's
  // items_left_out; and in a Tender or ControlPrice export a quantity of 0 or none.
  bool LeavesOut(const UnitRows& row) const;

  // The item at the row of `row` as a 清单项目 under `parent`, carrying `fee_standard_id`. The item's
  // name takes the 描述 rows right below it; the cursor is back on the item when this returns.
  void WriteItem(platform::xml::Node parent, const UnitRows& row, std::int32_t fee_standard_id);
  // No item is current: the quotas below a left-out item are left out too.
  void ForgetItem() { item_written_ = false; }
  // The quota at the row of `row` under the current item's 定额, in a Bid or ControlPrice export and
  // unless the analysis tables are left out; nothing when no item is current. A quota whose quantity
  // is no number is left out and noted in the unit's items_left_out.
  void WriteQuota(const UnitRows& row);

 private:
  // True, after noting the row in the unit's items_left_out as a `kind` ("清单项目", "定额项目") with its
  // code, name and quantity, when its quantity is there but is no number.
  bool LeftOutAsNoNumber(const UnitRows& row, std::string_view kind) const;
  bool IsMainItem(const UnitRows& row) const;
  std::string ItemName(const UnitRows& row) const;
  bool WritesAnalysis() const;
  // ExchangeUnit of a stored unit, looked up in the mapping file once per distinct text.
  const std::string& UnitText(const std::string& stored);
  void WriteAnalysis(const std::vector<MaterialMemoLine>& memo);
  void WriteConsumption(platform::xml::Node quota, const std::vector<MaterialMemoLine>& memo);
  void WriteNewStandardQuota(platform::xml::Node quota, const UnitRows& row,
                             const std::vector<MaterialMemoLine>& memo);

  // The columns of the bill table that every item and quota reads, by their kept positions.
  struct Columns;

  const ExportContext& job_;
  UnitContext& unit_;
  std::unique_ptr<const Columns> columns_;
  // trimmed 编号 -> its 供应方 names 甲供 (the employer supplies it)
  std::unordered_map<std::string, bool, platform::TextHash, std::equal_to<>> employer_supplies_;
  std::unordered_map<std::string, std::string, platform::TextHash, std::equal_to<>> unit_texts_;
  std::vector<std::string> analysis_filter_;  // fee lines of these names stay out of the analysis
  bool item_written_ = false;
  std::int32_t fee_standard_id_ = 0;
  platform::xml::Node quotas_;    // the current item's 定额
  platform::xml::Node analysis_;  // the current item's 工料机分析表
};

}  // namespace xml_export
