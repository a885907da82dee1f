// 项目其他信息 of an exported file: the preparation notes, then the software identification lines of
// the mapping file's [软件版本信息], the certificate numbers chosen by the project's unit kinds.
#pragma once

#include <string>
#include <string_view>

#include "export/project_export.h"
#include "platform/xml.h"

namespace xml_export {

// Appends the rows 项目其他信息明细 (属性名称 before 属性值) to the element: 编制说明 with the notes text
// (empty when the project has none), then one per line of [软件版本信息] in file order. Raises
// MappingCellError when the mapping file's notes cell names no cell.
void WriteProjectOtherInfo(ProjectExport& project, platform::xml::Node element);

// The value of 软件测评合格编号: the entries "kind=number" (or "默认=number") of the configured value,
// separated by "|"; for every row of 项目_工程项目 in Sort order with a 工程类型, the number of its kind
// (else the 默认 number, else empty), added after a "*" unless the text already contains it. Empty when
// the table cannot be read.
std::string CertificateNumbers(platform::db::Connection& project_db, std::string_view configured);

}  // namespace xml_export
