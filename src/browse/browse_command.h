// The electronic-bid window's browse command: the standard question, then the regional or the national
// browse window shown modally.
#pragma once

namespace browse {

// Asks "选择是为【区标准】，否为【国际】" (caption "提示", warning icon, Yes/No); Yes shows TFormReadZtb,
// No (or closing the box) shows TFormReadZtb_Gb, each modally until the user closes it.
void ShowBrowseWindow();

}  // namespace browse
