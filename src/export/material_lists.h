// The four material lists at the end of a unit: the employer's evaluation materials (甲方指定评标材料),
// the provisionally priced materials (甲方指定暂估价材料), the materials and equipment the employer
// supplies (发包人提供材料和工程设备一览表) and the main materials the contractor supplies
// (承包人提供主要材料和工程设备). Each lists the tender's own table in a bid of a unit imported from a
// tender file, else the host's table.
#pragma once

#include "unitdata/unit_data.h"
#include "platform/xml.h"

namespace xml_export {

void WriteEvaluationMaterials(const ExportContext& job, UnitContext& unit, platform::xml::Node section);
void WriteProvisionalMaterials(const ExportContext& job, UnitContext& unit, platform::xml::Node section);
void WriteEmployerMaterials(const ExportContext& job, UnitContext& unit, platform::xml::Node section);
void WriteContractorMaterials(const ExportContext& job, UnitContext& unit, platform::xml::Node section);

}  // namespace xml_export
