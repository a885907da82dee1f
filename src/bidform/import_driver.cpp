#include "bidform/pblz.h"

void TFormPbLz::ImportTenderToProject() {}

void TFormPbLz::ImportControlPriceHeadless(const std::string&, const std::string&) {}
