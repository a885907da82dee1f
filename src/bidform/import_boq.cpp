#include "bidform/pblz.h"
#include "platform/xml.h"

void TFormPbLz::ImportBoqSection(const std::string&, platform::xml::Node) {}
