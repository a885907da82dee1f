// The other-items section, 其他项目: one 其他项目分部 per pass (the unit as a whole, then each fee
// standard), filled either from the host's fee tables with the detail rows of the unit's 其他_ lists
// nested under 暂列金额, 专业工程暂估价 and 总承包服务费, or, in a bid of a unit imported from a tender
// file, from the tender's own rows (招标_其他项目) with the bid's amounts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "unitdata/unit_data.h"
#include "platform/xml.h"

namespace xml_export {

// Writes the passes into the section element. When one of 其他_暂列表, 其他_专业表 and 其他_承包表
// cannot be opened ("打开库出错"), the section stays empty.
void WriteOtherSection(const ExportContext& job, UnitContext& unit, platform::xml::Node section);

// The tender's rows of one pass into its 其他项目分部 element. A pass with 取费标准ID 0 (the unit as a
// whole, or a fee standard whose ID is 0) takes the rows the tender filed under "工程总价".
void WriteOtherItemRows(const ExportContext& job, UnitContext& unit, platform::xml::Node element,
                        const FeeStandardPass& pass);

// The number of times part occurs in text, counted left to right without overlap; 0 for an empty part.
int CountOccurrences(std::string_view text, std::string_view part);

}  // namespace xml_export
