#include "bidform/pblz.h"
#include "platform/xml.h"

void TFormPbLz::ImportEvaluationMaterials(const std::string&, platform::xml::Node) {}

void TFormPbLz::ImportEmployerMaterials(const std::string&, platform::xml::Node) {}

void TFormPbLz::ImportProvisionalMaterials(const std::string&, platform::xml::Node) {}

void TFormPbLz::ImportContractorMaterials(const std::string&, platform::xml::Node) {}
