#include "bidform/pblz.h"
#include "platform/xml.h"

void TFormPbLz::ImportConstructionProject(const std::string&, platform::xml::Node, const std::string&) {}

void TFormPbLz::ImportProjectParties(const std::string&, platform::xml::Node) {}

void TFormPbLz::ImportCompileNotes(const std::string&, platform::xml::Node) {}
