#include "bidform/pblz.h"
#include "platform/xml.h"

void TFormPbLz::ImportUnitProject(const std::string&, platform::xml::Node, const std::string&) {}
