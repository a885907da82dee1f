/*
 * Defines two import methods of the form with empty bodies; calling either has no effect.
 */
#include "bidform/pblz.h"
#include "platform/xml.h"

void TFormPbLz::ImportTenderToProject() {}

void TFormPbLz::ImportControlPriceHeadless(const std::string&, const std::string&) {}
