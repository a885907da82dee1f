#include "bidform/pblz.h"
#include "platform/xml.h"

void TFormPbLz::ImportTenderFeeSummary(const std::string&, platform::xml::Node) {}

void TFormPbLz::ImportFeeSummaryLevel(const std::string&, platform::xml::Node) {}
