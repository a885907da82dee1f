#include "bidform/pblz.h"
#include "platform/xml.h"

void TFormPbLz::ImportMeasureSection(const std::string&, platform::xml::Node) {}
