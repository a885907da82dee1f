#include "bidform/pblz.h"
#include "platform/xml.h"

void TFormPbLz::ImportItemAnalysis(platform::db::DataSet&, const std::string&, const std::string&,
                                   platform::xml::Node) {}
