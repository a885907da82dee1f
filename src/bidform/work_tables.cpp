#include "bidform/pblz.h"
#include "platform/xml.h"

void TFormPbLz::EnsureWorkTables(const std::string&) {}

void TFormPbLz::CopyRowsToSummary(platform::db::DataSet&, const std::string&, const std::string&, int&,
                                  std::uint8_t) {}

void TFormPbLz::InsertSectionRows(const std::string&, const std::string&) {}

void TFormPbLz::CreateTableBySpec(const std::string&, const std::string&, const std::string&) {}
