#include "bidform/pblz.h"
#include "platform/xml.h"

void TFormPbLz::ImportDayWorkSection(const std::string&, platform::xml::Node) {}
