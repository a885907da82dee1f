#include "bidform/pblz.h"
#include "platform/xml.h"

void TFormPbLz::ImportResourceSummary(const std::string&, platform::xml::Node) {}
