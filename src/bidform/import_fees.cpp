#include "bidform/pblz.h"
#include "platform/xml.h"

void TFormPbLz::ImportFeeStandards(const std::string&, platform::xml::Node) {}
