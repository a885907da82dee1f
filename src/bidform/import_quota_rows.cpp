#include "bidform/pblz.h"
#include "platform/xml.h"

void TFormPbLz::ImportQuotaRows(platform::db::DataSet&, const std::string&, int, int&, platform::xml::Node,
                                const std::string&, int&, int) {}
