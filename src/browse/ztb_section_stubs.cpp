// Section readers that write nothing yet; each is replaced by its real reader in its own file.
#include "browse/ztb_sections.h"

namespace browse {

void ImportZtbResourceSummary(platform::db::Connection&, std::int64_t, platform::xml::Node) {}
void ImportZtbBoqSection(platform::db::Connection&, std::int64_t, platform::xml::Node) {}
void ImportZtbMeasures(platform::db::Connection&, std::int64_t, platform::xml::Node) {}
void ImportZtbOtherItems(platform::db::Connection&, std::int64_t, platform::xml::Node) {}
void ImportZtbDayWork(platform::db::Connection&, std::int64_t, platform::xml::Node) {}
void ImportZtbEvaluationMaterials(platform::db::Connection&, std::int64_t, platform::xml::Node) {}
void ImportZtbProvisionalMaterials(platform::db::Connection&, std::int64_t, platform::xml::Node) {}
void ImportZtbEmployerMaterials(platform::db::Connection&, std::int64_t, platform::xml::Node) {}
void ImportZtbContractorMaterials(platform::db::Connection&, std::int64_t, platform::xml::Node) {}

}  // namespace browse
