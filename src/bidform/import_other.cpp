#include "bidform/pblz.h"
#include "platform/xml.h"

void TFormPbLz::ImportOtherSection(const std::string&, platform::xml::Node) {}
