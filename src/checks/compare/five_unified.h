// The five-unification check (五统一): a bid or control-price file compared with its tender file.
#pragma once

#include <string_view>

#include "platform/db/connection.h"
#include "checks/compare/result_tables.h"

namespace checks::compare {

// Whether a run compares the bid with its tender: the bid path's text after its first "." (the whole
// text when it has none), blanks trimmed, holds "GXTB" in any letter case. A filing file (*.XML) is
// not compared, while one inside a folder named a.gxtb is.
bool ComparesWithTender(std::string_view bid_path);

// The run: nothing for a bid path holding ".GXZB" (any case); "五统一检查需要导入招标文件！" when the
// tender connection is closed; the three-line message when the two project numbers differ; otherwise
// the six comparisons in order, into FbW, CsW, QtW (other items, provisional materials, day work)
// and QfW. A database failure ends the run and reaches the caller; the wait window is closed then.
void RunFiveUnifiedChecks(std::string_view bid_path, platform::db::Connection& bid,
                          platform::db::Connection& tender, const ResultTables& tables);

// The comparisons, each reading both staging databases and appending to one result table.
void CompareBoqItems(platform::db::Connection& bid, platform::db::Connection& tender, std::string_view table,
                     platform::forms::MemTable& result);
void CompareOtherItems(platform::db::Connection& bid, platform::db::Connection& tender,
                       platform::forms::MemTable& qtw);
void CompareProvisionalMaterials(platform::db::Connection& bid, platform::db::Connection& tender,
                                 platform::forms::MemTable& qtw);
void CompareDaywork(platform::db::Connection& bid, platform::db::Connection& tender, platform::forms::MemTable& qtw);
void CompareFees(platform::db::Connection& bid, platform::db::Connection& tender, platform::forms::MemTable& qfw);

}  // namespace checks::compare
