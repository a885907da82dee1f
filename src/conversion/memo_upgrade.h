// The material memo of a quota row brought to the current record form of eleven fields, with price,
// unit and VAT rate refreshed from the quota library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "conversion/upgrade_context.h"

namespace conversion {

// The conversion window's splitter: the pieces between the delimiters (SplitText; in UTF-8 a
// delimiter never matches across two characters, so the bytes of 华新 hold no FieldSeparator).
void MainfrmSplitText(std::string_view text, std::string_view delimiter, std::vector<std::string>& list);

// The memo rewritten record by record: records of 9, 10, 11 or more fields become 11 fields (price and
// VAT rate from the library where it holds the record's exact code; 主材 and 设备 keep their price;
// 电 takes the library's unit); a line of two records joined by "==" keeps both (a third part is
// dropped); a record cut by line breaks (fewer than 9 fields) is joined with the lines after it. A
// part still short of nine fields at the memo's end is kept as read. Blank ends are trimmed; every
// output line ends with CR LF; an empty line stays empty.
std::string UpgradeMaterialMemo(std::string_view memo, const ResourceIndex& library);

}  // namespace conversion
