// The export road end to end through the kdxml host: a project imported, recalculated by the host and
// exported is imported again as a second project, recalculated, and the two projects compared key by
// key and column by column against the differences the exchange standard makes; every bid and
// control-price export of several kinds of sample is re-checked clean; a filing export carries each
// unit's indicator family; a bid export pre-checked against its own tender export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/material_memo.h"
#include "common/text_helpers.h"
#include "fixtures/host_installation.h"
#include "fixtures/sample_file.h"
#include "fixtures/scratch_folder.h"
#include "host_program_test.h"
#include "platform/db/connection.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace {

namespace fs = std::filesystem;

// ---- Comparing two projects -------------------------------------------------------------------

// A cell as compared: no value and the empty text are one; a number (stored or as text) by its
// value, so "0.2050" and 0.205 agree; any other text as it stands.
std::string Comparable(const platform::db::Value& value) {
  if (value.is_null()) return "";
  if (value.is_number()) {
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", value.as_double());
    return text;
  }
  const std::string text = value.as_text();
  double number = 0;
  if (!text.empty() && platform::ParseDouble(text, number)) return Comparable(platform::db::Value(number));
  return text;
}

struct Table {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;  // in rowid order
};

std::map<std::string, Table> ReadTables(const fs::path& file) {
  platform::db::Connection db;
  db.open(file.string());
  std::map<std::string, Table> tables;
  for (const std::string& name : db.table_names()) {
    Table& table = tables[name];
    auto rows = db.prepare("SELECT * FROM " + platform::db::QuoteIdentifier(name) + " ORDER BY rowid");
    for (int i = 0; i < rows.column_count(); ++i) table.columns.push_back(rows.column_name(i));
    while (rows.step()) {
      std::vector<std::string>& row = table.rows.emplace_back();
      for (int i = 0; i < rows.column_count(); ++i) row.push_back(Comparable(rows.column(i)));
    }
  }
  return tables;
}

bool IsIni(const fs::path& file) {
  const std::string extension = platform::AsciiUpper(file.extension().string());
  return extension == ".GC" || extension == ".INI";
}
bool IsDatabase(const fs::path& file) { return platform::AsciiUpper(file.extension().string()) == ".DB"; }

// The places where two projects differ, each with one example: "<unit>/000.GC [工程档案] 建筑面积",
// "<unit>/工程库.DB 措施表.编号" (a column, in tables of equal length), "汇总库.DB 招标_计日工: rows" (a
// table whose length changed; its columns are not compared), "... : only in the first/second".
// Units pair by folder name; a unit folder's files are placed under "<unit>".
class ProjectDifferences {
 public:
  ProjectDifferences(const fs::path& first, const fs::path& second) {
    std::set<fs::path> files;
    for (const fs::path& root : {first, second})
      for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && (IsIni(entry.path()) || IsDatabase(entry.path())))
          files.insert(fs::relative(entry.path(), root));
    for (const fs::path& file : files) {
      const std::string place = PlaceOf(file);
      const std::string unit = file.has_parent_path() ? file.begin()->string() : std::string();
      if (!fs::exists(first / file) || !fs::exists(second / file)) {
        Note(place + ": only in the " + (fs::exists(first / file) ? "first" : "second"), unit);
      } else if (IsIni(file)) {
        CompareIni(first / file, second / file, place, unit);
      } else {
        CompareDatabases(first / file, second / file, place, unit);
      }
    }
  }

  const std::map<std::string, std::string>& places() const { return places_; }
  // Every pair of differing cells (first, second) of a column place, in all units.
  const std::vector<std::pair<std::string, std::string>>& cells(const std::string& place) const {
    static const std::vector<std::pair<std::string, std::string>> none;
    const auto found = cells_.find(place);
    return found == cells_.end() ? none : found->second;
  }

 private:
  static std::string PlaceOf(const fs::path& file) {
    return file.has_parent_path() ? "<unit>/" + file.filename().string() : file.string();
  }

  void Note(const std::string& place, const std::string& unit, const std::string& example = {}) {
    places_.emplace(place, (unit.empty() ? "" : "unit " + unit + ": ") + example);
  }

  void CompareIni(const fs::path& first, const fs::path& second, const std::string& place, const std::string& unit) {
    const platform::IniDocument a = platform::LoadIniDocument(first.string());
    const platform::IniDocument b = platform::LoadIniDocument(second.string());
    std::set<std::pair<std::string, std::string>> keys;
    for (const platform::IniDocument* document : {&a, &b})
      for (const std::string& section : document->Sections())
        for (const auto& [key, value] : document->Entries(section)) keys.emplace(section, key);
    for (const auto& [section, key] : keys) {
      const auto value_a = a.Value(section, key), value_b = b.Value(section, key);
      // The overview and features are whole sections refreshed from a sheet: one place each.
      const bool sheet_section = section == "工程概况" || section == "工程特征";
      if (value_a != value_b)
        Note(place + " [" + section + "] " + (sheet_section ? "*" : key), unit, key + ": " + "'" + value_a.value_or("(none)") + "' -> '" +
                                                         value_b.value_or("(none)") + "'");
    }
  }

  void CompareDatabases(const fs::path& first, const fs::path& second, const std::string& place,
                        const std::string& unit) {
    const auto a = ReadTables(first), b = ReadTables(second);
    std::set<std::string> names;
    for (const auto& [name, table] : a) names.insert(name);
    for (const auto& [name, table] : b) names.insert(name);
    for (const std::string& name : names) {
      const std::string table_place = place + " " + name;
      if (!a.contains(name) || !b.contains(name)) {
        Note(table_place + ": only in the " + (a.contains(name) ? "first" : "second"), unit);
        continue;
      }
      const Table& ta = a.at(name);
      const Table& tb = b.at(name);
      if (ta.rows.size() != tb.rows.size()) {
        Note(table_place + ": rows", unit, std::to_string(ta.rows.size()) + " -> " + std::to_string(tb.rows.size()));
        continue;
      }
      for (size_t i = 0; i < ta.columns.size(); ++i) {
        const auto at = std::find(tb.columns.begin(), tb.columns.end(), ta.columns[i]);
        if (at == tb.columns.end()) {
          Note(table_place + "." + ta.columns[i] + ": only in the first", unit);
          continue;
        }
        const size_t j = at - tb.columns.begin();
        const std::string column_place = table_place + "." + ta.columns[i];
        for (size_t row = 0; row < ta.rows.size(); ++row) {
          if (ta.rows[row][i] == tb.rows[row][j]) continue;
          Note(column_place, unit,
               "row " + std::to_string(row + 1) + ": '" + ta.rows[row][i] + "' -> '" + tb.rows[row][j] + "'");
          cells_[column_place].emplace_back(ta.rows[row][i], tb.rows[row][j]);
        }
      }
      for (const std::string& column : tb.columns)
        if (std::find(ta.columns.begin(), ta.columns.end(), column) == ta.columns.end())
          Note(table_place + "." + column + ": only in the second", unit);
    }
  }

  std::map<std::string, std::string> places_;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> cells_;
};

// ---- The host and its commands ------------------------------------------------------------------

class ExportRoad : public e2e::HostProgramTest {
 protected:
  fs::path Path(const std::string& name) const { return root_.path() / name; }
  fs::path ProjectDir(const std::string& number) const { return root_.path() / "用户文件" / number; }

  fs::path Sample(const std::string& name, const hostgen::SampleOptions& options) {
    return fixtures::WriteSample(Path(name), options);
  }

  // Imports the file as the project `number` (a tender through the window, the others through the
  // headless road) and lets the host recalculate it, the units taking the quota rules in turn.
  void ImportAndRecalculate(const fs::path& file, const std::string& number, bool tender,
                            const std::string& rules = {}) {
    if (tender)
      ASSERT_EQ(Run({"import", file.string(), "--project-no", number}), 0) << output_;
    else
      ASSERT_EQ(Run({"import-headless", file.string(), ProjectDir(number).string()}), 0) << output_;
    std::vector<std::string> recalc = {"host-recalc", number};
    if (!rules.empty()) recalc.insert(recalc.end(), {"--rules", rules});
    ASSERT_EQ(Run(recalc), 0) << output_;
  }

  // `kdxml export --json`, going on past every question; the JSON outcome is in output().
  int Export(const std::string& number, const fs::path& out, const std::string& kind,
             std::vector<std::string> flags = {}) {
    std::vector<std::string> arguments = {"export", number, out.string(), "--kind", kind, "--continue", "--json"};
    arguments.insert(arguments.end(), flags.begin(), flags.end());
    return Run(arguments);
  }
};

hostgen::SampleOptions SampleOf(hostgen::SampleKind kind) {
  hostgen::SampleOptions options;
  options.kind = kind;
  return options;
}

// ---- Round trips -------------------------------------------------------------------------------

// A road: the sample imported as the first project, exported as `kind`, the file imported as the
// second project by the same import.
struct RoundTrip {
  const char* name;  // the road, as the tables of differences name it
  hostgen::SampleKind sample;
  const char* kind;  // of the export
  bool tender_import;
};

const RoundTrip kRoundTrips[] = {
    {"tender", hostgen::SampleKind::kTender, "tender", true},
    {"control-price", hostgen::SampleKind::kControlPrice, "control-price", false},
    {"bid", hostgen::SampleKind::kBid, "bid", false},
};

// A place where the second project differs from the first, on the roads named (blank-separated).
struct Difference {
  const char* roads;
  const char* place;
  const char* why;
  bool may_vanish = false;  // made by an export step still to come: its absence is no failure
  // For a column: true when a pair of differing cells (first, second) differs only for the reason
  // given; a cell that differs otherwise fails. None: the place as a whole is expected to differ.
  bool (*only_for_its_reason)(const std::string& first, const std::string& second) = nullptr;
};

// A resource memo (材料) comes back through the file changed in three ways, each line otherwise the
// same and in the same order:
// - a fee line of an item's analysis is written as code、name; the import's fee lines have no code, so
//   the name comes back as 、name;
// - a resource without supplier is written with supplier code 0 and comes back 乙供;
// - every line of a quota's memo is written as a consumption detail, the component lines of its
//   machines and mixes too; the import makes each detail a resource line and gives a machine or mix its
//   components again, so each component comes back twice: as a component line, and as a resource line
//   of its own after the components.
bool MemoComesBackAsTheFileCarriesIt(const std::string& first, const std::string& second) {
  const std::vector<MaterialMemoLine> before = DecodeMaterialMemo(first);
  const std::vector<MaterialMemoLine> read_back = DecodeMaterialMemo(second);
  std::vector<MaterialMemoLine> after;
  for (const MaterialMemoLine& line : read_back) {
    MaterialMemoLine as_component = line;
    as_component.line_kind = kMemoComponentLine;
    const bool component_again =
        line.line_kind == kMemoResourceLine &&
        std::find(read_back.begin(), read_back.end(), as_component) != read_back.end();
    if (!component_again) after.push_back(line);
  }
  if (after.size() != before.size()) return false;
  for (size_t i = 0; i < before.size(); ++i) {
    MaterialMemoLine line = after[i];
    if (before[i].kind == "费用" && line.name == "、" + before[i].name) line.name = before[i].name;
    if (before[i].supplier.empty() && line.supplier == "乙供") line.supplier.clear();
    if (!(line == before[i])) return false;
  }
  return true;
}

// What the exchange standard makes differ: the file carries less than the project, or carries it in
// another form, or the export writes the host's figures where the import stored the file's.
constexpr const char* kTenderAmounts = "a tender export writes the amounts as 0";
constexpr const char* kTenderSums = "the host's sums of the amounts a tender export wrote as 0";
constexpr const char* kFlattenedFees =
    "费用汇总 is written from the host's fee lines, one level, rate 100, 计算基础 of the host's line; the "
    "file's nesting and bases are gone";
constexpr const char* kWholeUnitLumpSums =
    "every export writes the lump sums of the unit as a whole at rate 100 (their amounts are totals over the "
    "fee tables) with the host's base as 备注; the second import keeps them so, and the host lists them so";
constexpr const char* kLumpSumsOfTheFeeTables =
    "the unit's lump sums are the totals of its fee tables' measures, each rounded to cents: with every item "
    "charged to one fee table (see the first unit's fee table) they come back a cent or two apart, and so do "
    "the totals built on them";
constexpr const char* kTenderRates =
    "the import keeps the rates of the statutory fees nested under 规费、税金, of the lump sums and of the "
    "other items: the export writes the fee summary flat, so no statutory fee comes back, and the lump "
    "sums and other items come back as their tables do";
constexpr const char* kHostOtherItems =
    "a tender or control-price export writes the host's other-item lines (its 暂估价 and 材料暂估价 "
    "too, which the tender does not list) with their details from the host's lists, in place of the "
    "tender rows the import stored";
constexpr const char* kPreTaxSection =
    "the pre-tax rows go out as a division 税前项目 inside the wrapper division 税前项目; the second import "
    "makes the wrapper, a top-level division opening with a division, a 段 row, which the regrouping keeps "
    "as its name is of the pre-tax part. In the unit whose items go out under one fee standard a 段 row "
    "also opens the pre-tax part";
constexpr const char* kDivisionOfDivisions =
    "the pre-tax 段 row as on the tender road; and a top-level division holding only divisions (the "
    "sample's 0102) is a 段 row in the first import, deleted when the 段 rows are rebuilt, while the summary "
    "bill, copied before, keeps it and the export writes it as an empty division of its own: the second "
    "import keeps an empty division as a 部 row without fee table, and the regrouping puts a nameless 段 "
    "row before it and a new one after it";
constexpr const char* kMemoReadBack =
    "the resource memos come back with fee lines named 、name, resources without supplier as 乙供 and the "
    "components of machines and mixes a second time as resource lines";

constexpr const char* kFirstItemsFeeTable =
    "the host keeps each item's fee table in 汇总_专业取费 of a unit's bill without 段 rows (the first unit): "
    "the bill writer takes the first item's and keeps it until a 段 row, so every item of that unit goes out "
    "under one fee standard and the second project charges them all to it";
constexpr const char* kDayWorkSummary =
    "the day work of the unit as a whole is written merged by name, unit, price and rate, numbered 1, 2 ... "
    "in the order the grouping gives, all of 费用类型 1; the file's own codes, order and kinds of that group "
    "are not kept";
constexpr const char* kHostEmployerList =
    "the employer's list is written from the host's 发包人材料, the resources the employer supplies (甲供, "
    "甲供暂估): the provisional window ZG002 in place of the tender's equipment row, whose resource is "
    "supplied otherwise";
constexpr const char* kTenderQuantities =
    "a tender export writes the contractor list's quantities as 0; the host takes the list's main materials "
    "into 工料机 with them, so the second project's are 0 and its indicators list no main material";
constexpr const char* kBidOtherItemNumbers =
    "a bid writes a tender other-item row's base as a number and its rate as 0 where the tender left them "
    "empty";

const Difference kExpectedDifferences[] = {
    {"tender control-price bid", "000.GC [工程档案] 工程号", "the second project has the number it was imported under"},
    {"tender control-price bid", "<unit>/000.GC [工程概况] *",
     "the export refreshes the first project's unit overview from the unit's sheet (the host's placeholders); "
     "the second project's comes from the file's unit attributes", true},
    {"tender control-price bid", "<unit>/000.GC [工程特征] *",
     "the export refreshes the first project's unit features from the unit's sheet; the second project's "
     "come from the import", true},
    {"tender control-price bid", "工程库.DB 编制表.文件",
     "the notes sheet: the export does not write the project's notes into the file yet", true},
    {"bid", "000.GC [工程档案] 编制人", "a bid's header carries 编制人, empty here; the bid sample has none"},
    {"bid", "000.GC [工程档案] 编制日期", "a bid's header carries 编制时间, an empty date normalised to today"},
    {"control-price bid", "<unit>/000.GC [工程档案] 工程造价",
     "the import keeps the file's unit 总造价: the sample's own sum, then the host's recalculated total that "
     "the export writes"},
    {"control-price bid", "<unit>/000.GC [工程造价] 工程造价", "the same 总造价, kept twice by the import"},
    {"control-price bid", "汇总库.DB 项目_工程汇总.建安劳保费", "the unit element's 建安劳保费 is always written as 0"},
    {"control-price bid", "<unit>/工程库.DB 措施表.材料", kMemoReadBack, false,
     MemoComesBackAsTheFileCarriesIt},
    {"control-price bid", "<unit>/汇总库.DB 预算_分部和措施表.材料", kMemoReadBack, false,
     MemoComesBackAsTheFileCarriesIt},
    {"control-price bid", "汇总库.DB 预算_分部和措施表.材料", kMemoReadBack, false,
     MemoComesBackAsTheFileCarriesIt},
    {"control-price bid", "<unit>/汇总库.DB 预算_税前表.材料", kMemoReadBack, false,
     MemoComesBackAsTheFileCarriesIt},
    {"control-price bid", "汇总库.DB 预算_税前表.材料", kMemoReadBack, false,
     MemoComesBackAsTheFileCarriesIt},
    {"control-price bid", "<unit>/工程库.DB 工料机.供应方",
     "a resource without supplier is written with supplier code 0 and read back as 乙供"},
    {"control-price bid", "<unit>/工程库.DB 工料机.增值税率", "an empty VAT rate is written as 0"},
    {"control-price bid", "<unit>/工程库.DB 工料机.输出",
     "输出 is read from 主要材料, which the resource summary writes from the host's main-material test"},
    {"bid", "<unit>/工程库.DB 工料机.甲评",
     "a bid's resource summary names no evaluation material code, so the import sets no 甲评"},
    {"bid", "<unit>/工程库.DB 招标_暂估材料.备注", "供应方 甲供 is written as supplier code 1 and read back as 甲供暂估"},
    {"tender control-price", "<unit>/工程库.DB 招标_暂估材料.备注",
     "a tender or control-price export writes a provisional material's 供应方 as its 备注, not the tender's remark"},
    {"control-price", "<unit>/工程库.DB 招标_暂估材料.供应方",
     "the list is written from the unit's resources: ZG002, of no remark in the tender's list (乙供暂估), is "
     "supplied as 1 (甲供暂估) in its 工料机汇总"},
    {"tender control-price bid", "<unit>/工程库.DB 招标_计日工.名称", kDayWorkSummary},
    {"tender control-price bid", "<unit>/工程库.DB 招标_计日工.工程量", kDayWorkSummary},
    {"tender control-price bid", "<unit>/工程库.DB 招标_计日工.单价", kDayWorkSummary},
    {"tender control-price bid", "<unit>/工程库.DB 招标_计日工.合价", kDayWorkSummary},
    {"tender control-price bid", "<unit>/工程库.DB 招标_计日工.费用类型", kDayWorkSummary},
    {"bid", "<unit>/工程库.DB 招标_其他项目.计算基数", kBidOtherItemNumbers},
    {"bid", "<unit>/工程库.DB 招标_其他项目.费率", kBidOtherItemNumbers},
    {"bid", "<unit>/工程库.DB 其他_暂列表.费率", kBidOtherItemNumbers},
    {"bid", "<unit>/工程库.DB 其他_专业表.费率", kBidOtherItemNumbers},
    {"tender control-price", "<unit>/工程库.DB 其他_专业表.单位", "the other-item rows are written with unit 项"},
    {"tender control-price", "<unit>/工程库.DB 其他_专业表.费率", "the other-item rows are written with rate 100"},
    {"tender control-price", "<unit>/工程库.DB 其他_暂列表.费率", "the other-item rows are written with rate 100"},
    {"bid", "<unit>/工程库.DB 招标_费用汇总.计算基础", kFlattenedFees},
    {"bid", "<unit>/工程库.DB 招标_费用汇总.费率", kFlattenedFees},
    {"bid", "<unit>/工程库.DB 总价_工程总价汇总表.费率", kFlattenedFees},
    {"control-price", "<unit>/工程库.DB 总价_工程总价汇总表: rows", kFlattenedFees},
    {"tender control-price", "<unit>/工程库.DB 招标_费用汇总: rows", kFlattenedFees},
    {"tender control-price bid", "<unit>/工程库.DB 招标_总价措施.备注", kWholeUnitLumpSums},
    {"tender control-price bid", "<unit>/工程库.DB 招标_总价措施.费率", kWholeUnitLumpSums},
    {"tender control-price bid", "<unit>/汇总库.DB 费用_总价措施表.费率", kWholeUnitLumpSums},
    {"tender control-price bid", "<unit>/工程库.DB 招标费率表: rows", kTenderRates},
    {"tender control-price", "<unit>/工程库.DB 招标_其他项目: rows", kHostOtherItems},
    {"tender control-price", "<unit>/工程库.DB 招标_甲评材料: rows",
     "the material lists are written from the unit's resources (none in a tender project)"},
    {"tender", "<unit>/工程库.DB 招标_发包人材料: rows", "the same"},
    {"control-price", "<unit>/工程库.DB 招标_发包人材料.供应方", kHostEmployerList},
    {"control-price", "<unit>/工程库.DB 招标_发包人材料.单位", kHostEmployerList},
    {"control-price", "<unit>/工程库.DB 招标_发包人材料.名称", kHostEmployerList},
    {"control-price", "<unit>/工程库.DB 招标_发包人材料.控制价", kHostEmployerList},
    {"control-price", "<unit>/工程库.DB 招标_发包人材料.数量", kHostEmployerList},
    {"control-price", "<unit>/工程库.DB 招标_发包人材料.编号", kHostEmployerList},
    {"control-price", "<unit>/工程库.DB 招标_发包人材料.预算单价", kHostEmployerList},
    {"tender", "<unit>/工程库.DB 招标_承包人材料.数量", kTenderQuantities},
    {"tender", "<unit>/工程库.DB 工料机.数量", kTenderQuantities},
    {"tender", "<unit>/工程库.DB 工料机.合价", kTenderQuantities},
    {"tender", "<unit>/汇总库.DB 指标_工料表: rows", kTenderQuantities},
    {"control-price", "<unit>/工程库.DB 招标_承包人材料: rows", "the same"},
    {"tender", "<unit>/工程库.DB 清单表: rows", kPreTaxSection},
    {"control-price bid", "<unit>/工程库.DB 清单表: rows", kDivisionOfDivisions},
    {"tender", "<unit>/工程库.DB 措施表.汇总_人工费", kTenderAmounts},
    {"tender", "<unit>/工程库.DB 措施表.汇总_利润", kTenderAmounts},
    {"tender", "<unit>/工程库.DB 措施表.汇总_机械费", kTenderAmounts},
    {"tender", "<unit>/工程库.DB 措施表.汇总_材料费", kTenderAmounts},
    {"tender", "<unit>/工程库.DB 措施表.汇总_管理费", kTenderAmounts},
    {"tender", "<unit>/工程库.DB 措施表.汇总_综合单价", kTenderAmounts},
    {"tender", "<unit>/工程库.DB 措施表.汇总_综合合价", kTenderAmounts},
    {"tender", "<unit>/汇总库.DB 预算_分部和措施表.主材费", kTenderAmounts},
    {"tender", "<unit>/汇总库.DB 预算_分部和措施表.人工费", kTenderAmounts},
    {"tender", "<unit>/汇总库.DB 预算_分部和措施表.利润", kTenderAmounts},
    {"tender", "<unit>/汇总库.DB 预算_分部和措施表.合价_暂估价", kTenderAmounts},
    {"tender", "<unit>/汇总库.DB 预算_分部和措施表.暂估价", kTenderAmounts},
    {"tender", "<unit>/汇总库.DB 预算_分部和措施表.机械费", kTenderAmounts},
    {"tender", "<unit>/汇总库.DB 预算_分部和措施表.管理费", kTenderAmounts},
    {"tender", "<unit>/汇总库.DB 预算_分部和措施表.综合单价", kTenderAmounts},
    {"tender", "<unit>/汇总库.DB 预算_分部和措施表.综合合价", kTenderAmounts},
    {"tender", "<unit>/汇总库.DB 预算_分部和措施表.附材费", kTenderAmounts},
    {"tender", "汇总库.DB 预算_分部和措施表.主材费", kTenderAmounts},
    {"tender", "汇总库.DB 预算_分部和措施表.人工费", kTenderAmounts},
    {"tender", "汇总库.DB 预算_分部和措施表.利润", kTenderAmounts},
    {"tender", "汇总库.DB 预算_分部和措施表.合价_暂估价", kTenderAmounts},
    {"tender", "汇总库.DB 预算_分部和措施表.暂估价", kTenderAmounts},
    {"tender", "汇总库.DB 预算_分部和措施表.机械费", kTenderAmounts},
    {"tender", "汇总库.DB 预算_分部和措施表.管理费", kTenderAmounts},
    {"tender", "汇总库.DB 预算_分部和措施表.综合单价", kTenderAmounts},
    {"tender", "汇总库.DB 预算_分部和措施表.综合合价", kTenderAmounts},
    {"tender", "汇总库.DB 预算_分部和措施表.附材费", kTenderAmounts},
    {"tender", "<unit>/汇总库.DB 预算_税前表.人工费", kTenderAmounts},
    {"tender", "<unit>/汇总库.DB 预算_税前表.利润", kTenderAmounts},
    {"tender", "<unit>/汇总库.DB 预算_税前表.管理费", kTenderAmounts},
    {"tender", "<unit>/汇总库.DB 预算_税前表.综合单价", kTenderAmounts},
    {"tender", "<unit>/汇总库.DB 预算_税前表.综合合价", kTenderAmounts},
    {"tender", "<unit>/汇总库.DB 预算_税前表.设备费", kTenderAmounts},
    {"tender", "<unit>/汇总库.DB 预算_税前表.附材费", kTenderAmounts},
    {"tender", "汇总库.DB 预算_税前表.人工费", kTenderAmounts},
    {"tender", "汇总库.DB 预算_税前表.利润", kTenderAmounts},
    {"tender", "汇总库.DB 预算_税前表.管理费", kTenderAmounts},
    {"tender", "汇总库.DB 预算_税前表.综合单价", kTenderAmounts},
    {"tender", "汇总库.DB 预算_税前表.综合合价", kTenderAmounts},
    {"tender", "汇总库.DB 预算_税前表.设备费", kTenderAmounts},
    {"tender", "汇总库.DB 预算_税前表.附材费", kTenderAmounts},
    {"tender", "<unit>/工程库.DB 其他_承包表.综合合价", kTenderAmounts},
    {"tender", "<unit>/工程库.DB 其他_计日工.综合单价", kTenderAmounts},
    {"tender", "<unit>/工程库.DB 其他_计日工.综合合价", kTenderAmounts},
    {"tender", "汇总库.DB 项目_工程汇总.安全文明施工费", kTenderAmounts},
    {"tender", "<unit>/工程库.DB 专业_土石方及桩基础工程.系统计算式", kTenderSums},
    {"tender", "<unit>/工程库.DB 专业_土石方及桩基础工程.费用", kTenderSums},
    {"tender", "<unit>/工程库.DB 专业_建筑装饰装修工程.系统计算式", kTenderSums},
    {"tender", "<unit>/工程库.DB 专业_建筑装饰装修工程.费用", kTenderSums},
    {"tender", "<unit>/汇总库.DB 费用_专业汇总表.系统计算式", kTenderSums},
    {"tender", "<unit>/汇总库.DB 费用_专业汇总表.费用", kTenderSums},
    {"tender", "<unit>/汇总库.DB 费用_其他项目表.费用", kTenderSums},
    {"tender", "<unit>/汇总库.DB 费用_其他项目表专业.费用", kTenderSums},
    {"tender", "<unit>/汇总库.DB 费用_总价措施表.系统计算式", kTenderSums},
    {"tender", "<unit>/汇总库.DB 费用_总价措施表.费用", kTenderSums},
    {"tender", "<unit>/汇总库.DB 费用_总价措施表专业.系统计算式", kTenderSums},
    {"tender", "<unit>/汇总库.DB 费用_总价措施表专业.费用", kTenderSums},
    {"tender", "<unit>/汇总库.DB 预算_系统值.系统值", kTenderSums},
    {"tender", "<unit>/汇总库.DB 指标_造价表.分项造价", kTenderSums},
    {"tender", "<unit>/汇总库.DB 指标_造价表.单方造价", kTenderSums},
    {"tender", "<unit>/汇总库.DB 指标_造价表.占总造价比例", kTenderSums},
    {"tender", "<unit>/汇总库.DB 指标_造价表.金额", kTenderSums},
    {"tender", "汇总库.DB 费用_工程总价表.费用", kTenderSums},
    {"tender", "汇总库.DB 项目_工程汇总.工程造价", kTenderSums},
    {"tender", "汇总库.DB 项目_工程汇总.规费、税金计价合计", kTenderSums},
    {"tender", "汇总库.DB 项目_工程项目.金额", kTenderSums},
    {"bid", "<unit>/工程库.DB 总价_工程总价汇总表.费用",
     "the import keeps the file's fee-summary amounts: the sample's own, then the host's recalculated ones "
     "that a bid writes on the tender's lines"},
    {"tender control-price bid", "<unit>/汇总库.DB 预算_分部和措施表.汇总_专业取费", kFirstItemsFeeTable},
    {"control-price bid", "<unit>/工程库.DB 专业_土石方及桩基础工程.系统计算式", kFirstItemsFeeTable},
    {"control-price bid", "<unit>/工程库.DB 专业_土石方及桩基础工程.费用", kFirstItemsFeeTable},
    {"control-price bid", "<unit>/工程库.DB 专业_建筑装饰装修工程.系统计算式", kFirstItemsFeeTable},
    {"control-price bid", "<unit>/工程库.DB 专业_建筑装饰装修工程.费用", kFirstItemsFeeTable},
    {"control-price bid", "<unit>/汇总库.DB 费用_总价措施表专业.系统计算式", kFirstItemsFeeTable},
    {"control-price bid", "<unit>/汇总库.DB 费用_总价措施表专业.费用", kFirstItemsFeeTable},
    {"control-price bid", "<unit>/汇总库.DB 预算_系统值.系统值", kFirstItemsFeeTable},
    {"control-price bid", "<unit>/汇总库.DB 费用_总价措施表.系统计算式", kLumpSumsOfTheFeeTables},
    {"control-price bid", "<unit>/汇总库.DB 费用_总价措施表.费用", kLumpSumsOfTheFeeTables},
    {"control-price bid", "<unit>/汇总库.DB 费用_专业汇总表.系统计算式", kLumpSumsOfTheFeeTables},
    {"control-price bid", "<unit>/汇总库.DB 费用_专业汇总表.费用", kLumpSumsOfTheFeeTables},
    {"control-price bid", "<unit>/汇总库.DB 指标_造价表.金额", kLumpSumsOfTheFeeTables},
    {"control-price bid", "汇总库.DB 费用_工程总价表.费用", kLumpSumsOfTheFeeTables},
    {"control-price bid", "汇总库.DB 项目_工程汇总.工程造价", kLumpSumsOfTheFeeTables},
    {"control-price bid", "汇总库.DB 项目_工程汇总.安全文明施工费", kLumpSumsOfTheFeeTables},
    {"control-price bid", "汇总库.DB 项目_工程项目.金额", kLumpSumsOfTheFeeTables},
};

bool OnRoad(const Difference& difference, const std::string& road) {
  std::istringstream roads(difference.roads);
  for (std::string name; roads >> name;)
    if (name == road) return true;
  return false;
}

class ExportRoundTrip : public ExportRoad, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(ExportRoundTrip, TheSecondProjectDiffersOnlyWhereTheExchangeStandardMakesItDiffer) {
  const RoundTrip& road = GetParam();
  const fs::path sample = Sample("sample.xml", SampleOf(road.sample));
  ImportAndRecalculate(sample, "P1", road.tender_import);
  const fs::path exported = Path("exported.xml");
  ASSERT_EQ(Export("P1", exported, road.kind), 0) << output();
  ImportAndRecalculate(exported, "P2", road.tender_import);

  const ProjectDifferences differences(ProjectDir("P1"), ProjectDir("P2"));
  const std::map<std::string, std::string>& found = differences.places();
  std::set<std::string> known;
  for (const Difference& difference : kExpectedDifferences) {
    if (!OnRoad(difference, road.name)) continue;
    known.insert(difference.place);
    if (!difference.may_vanish && !found.contains(difference.place))
      ADD_FAILURE() << "no longer differs: " << difference.place << " (" << difference.why << ")";
    if (difference.only_for_its_reason == nullptr) continue;
    for (const auto& [first, second] : differences.cells(difference.place))
      if (!difference.only_for_its_reason(first, second))
        ADD_FAILURE() << "differs beyond its reason: " << difference.place << "    '" << first << "' -> '" << second
                      << "'";
  }
  for (const auto& [place, example] : found)
    if (!known.contains(place)) ADD_FAILURE() << "unexpected difference: " << place << "    " << example;
}

INSTANTIATE_TEST_SUITE_P(EachKind, ExportRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// ---- Re-check of every bid and control-price export -----------------------------------------------

struct RecheckSample {
  const char* name;
  hostgen::TaxMethod tax_method;
  int units_per_single_item;
  const char* quota_rules;  // the units take them in turn; empty: the import's own
};

const RecheckSample kRecheckSamples[] = {
    {"default", hostgen::TaxMethod::kGeneral, 2, ""},
    {"simple_tax", hostgen::TaxMethod::kSimple, 2, ""},
    {"one_unit_per_single_project", hostgen::TaxMethod::kGeneral, 1, ""},
    {"three_quota_rules", hostgen::TaxMethod::kGeneral, 2, "建筑2013,安装2015,安装2008"},
};

hostgen::SampleOptions OptionsOf(const RecheckSample& sample, hostgen::SampleKind kind) {
  hostgen::SampleOptions options = SampleOf(kind);
  options.tax_method = sample.tax_method;
  options.units_per_single_item = sample.units_per_single_item;
  return options;
}

// The re-check report of `kdxml export --json`, one line each, line breaks undone; blank lines and the
// block titles ("[unit]工程：…") left out.
std::vector<std::string> RecheckFindings(const std::string& json) {
  const size_t begin = json.find("\"recheck\":\"");
  if (begin == std::string::npos) return {};
  std::string text = json.substr(begin + 11, json.find('"', begin + 11) - begin - 11);
  for (const char* escape : {"\\r", "\\n"})
    for (size_t at = text.find(escape); at != std::string::npos; at = text.find(escape, at))
      text.replace(at, std::strlen(escape), "\n");
  std::vector<std::string> findings;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);)
    if (!line.empty() && !(line.starts_with("[") && line.find("]工程：") != std::string::npos))
      findings.push_back(line);
  return findings;
}

class ExportRecheck : public ExportRoad,
                      public ::testing::WithParamInterface<std::tuple<RecheckSample, const char*>> {};

// A bid comes from a bid file (its bidder, duration and project manager are what a bid export needs),
// a control price from a control-price file; each is exported as a plain file and as a filing.
TEST_P(ExportRecheck, TheRecheckFindsNothing) {
  const auto& [sample, kind] = GetParam();
  const bool bid = std::string(kind) == "bid";
  const fs::path file =
      Sample("sample.xml", OptionsOf(sample, bid ? hostgen::SampleKind::kBid : hostgen::SampleKind::kControlPrice));
  ImportAndRecalculate(file, "P1", false, sample.quota_rules);
  for (const bool filing : {false, true}) {
    SCOPED_TRACE(filing ? "filing" : "plain");
    const fs::path out = Path(filing ? "filing.xml" : "plain.xml");
    EXPECT_EQ(Export("P1", out, kind, filing ? std::vector<std::string>{"--filing"} : std::vector<std::string>{}), 0)
        << output();
    EXPECT_NE(output().find("\"written\":true"), std::string::npos) << output();
    ASSERT_NE(output().find("\"recheck\":\""), std::string::npos) << output();  // the re-check ran
    for (const std::string& finding : RecheckFindings(output())) ADD_FAILURE() << finding;
  }
}

INSTANTIATE_TEST_SUITE_P(EverySample, ExportRecheck,
                         ::testing::Combine(::testing::ValuesIn(kRecheckSamples),
                                            ::testing::Values("bid", "control-price")),
                         [](const auto& info) {
                           std::string name = std::string(std::get<0>(info.param).name) + "_" +
                                              std::get<1>(info.param);
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// ---- Filing with indicators ---------------------------------------------------------------------------

// An element with its attributes and children, one line each, indented by depth.
void Dump(platform::xml::Node node, std::string& text, int depth = 0) {
  text += std::string(depth * 2, ' ') + std::string(node.Name());
  for (const auto& [name, value] : node.Attributes()) text += " " + std::string(name) + "=" + std::string(value);
  text += "\n";
  for (const platform::xml::Node child : node.Children()) Dump(child, text, depth + 1);
}

// The indicator block of each unit as `kdxml indicators --filing` prints it, by 工程号.
std::map<std::string, std::string> IndicatorBlocks(const std::string& printed) {
  std::map<std::string, std::string> blocks;
  for (size_t at = printed.find("<?xml"); at != std::string::npos;) {
    const size_t next = printed.find("<?xml", at + 1);
    platform::xml::Document document;
    EXPECT_TRUE(document.LoadBytes(printed.substr(at, next == std::string::npos ? std::string::npos : next - at)));
    Dump(document.Root().Child("指标分析"), blocks[std::string(document.Root().AttributeValue("工程号"))]);
    at = next;
  }
  return blocks;
}

TEST_F(ExportRoad, AFilingControlPriceCarriesEachUnitsIndicatorFamilyWithTheHostsValues) {
  const fs::path file = Sample("cp.xml", SampleOf(hostgen::SampleKind::kControlPrice));
  ImportAndRecalculate(file, "CP", false, "建筑2013,安装2015,安装2008");
  const fs::path out = Path("filing.xml");
  ASSERT_EQ(Export("CP", out, "control-price", {"--filing"}), 0) << output();
  // After the export: it refreshed each unit's overview and features from the unit's sheet, and the
  // indicators read them from there.
  ASSERT_EQ(Run({"indicators", "CP", "--filing"}), 0) << output();
  const std::map<std::string, std::string> expected = IndicatorBlocks(output());

  platform::xml::Document document;
  ASSERT_TRUE(document.LoadFile(out.string()));
  // Units in tree order take the rules in turn: 51 建筑2013, 52 安装2015, 61 安装2008, 62 建筑2013.
  const std::vector<std::pair<std::string, std::string>> families = {
      {"51", "土建工程"}, {"52", "安装工程_2015"}, {"61", "安装工程"}, {"62", "土建工程"}};
  std::vector<platform::xml::Node> units;
  for (const platform::xml::Node single : document.Root().Children("单项工程"))
    for (const platform::xml::Node unit : single.Children("单位工程")) units.push_back(unit);
  ASSERT_EQ(units.size(), families.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const auto& [number, family] = families[i];
    SCOPED_TRACE(number);
    const platform::xml::Node block = units[i].Child("指标分析");
    ASSERT_TRUE(block);
    EXPECT_EQ(block.Child(0).Name(), family);
    std::string written;
    Dump(block, written);
    EXPECT_EQ(written, expected.at(number));
    // The stand-in's figures, not the "0" of a unit without indicator tables.
    EXPECT_NE(written.find(std::string("金额=") + std::string(units[i].AttributeValue("总造价"))), std::string::npos)
        << written;
  }
}

// ---- A bid pre-checked against its own tender ------------------------------------------------------

// A control-price project, the bidder's keys entered as in the host's project properties, exported as a
// tender and then as a bid checked against that tender: the host priced the measures the project
// imported, so the two files list the same measures and the five points agree.
TEST_F(ExportRoad, ABidPrecheckedAgainstTheTenderOfTheSameProjectFindsNothing) {
  ImportAndRecalculate(Sample("cp.xml", SampleOf(hostgen::SampleKind::kControlPrice)), "CP", false);
  ASSERT_EQ(Run({"project-archive", "CP", "--set", "施工单位=广西某建筑工程有限公司", "--set", "工期要求=365天",
                 "--set", "项目经理=赵立新"}),
            0)
      << output();
  EXPECT_NE(output().find("工期要求=365天\n"), std::string::npos) << output();
  const fs::path tender = Path("tender.gxzb");
  ASSERT_EQ(Export("CP", tender, "tender"), 0) << output();
  ASSERT_EQ(Export("CP", Path("bid.gxtb"), "bid", {"--tender", tender.string()}), 0) << output();
  // The last message the export shows is the five-point check's, and it shows no report.
  EXPECT_NE(output().find("\"检测完成，未发现五统一问题!\"],\"reports\":[]"), std::string::npos) << output();
}

// ---- A bid answers its tender's fee lines ----------------------------------------------------------

// The lines of the whole-unit division (取费标准ID 0) of each unit's 费用汇总, in document order, nested
// lines after their parent: 序号, 费用代码, 费用名称, 计算基础, 费率, 金额.
using FeeLines = std::vector<std::map<std::string, std::string>>;

void CollectFeeLines(platform::xml::Node parent, FeeLines& lines) {
  for (const platform::xml::Node line : parent.Children("费用汇总明细")) {
    auto& fields = lines.emplace_back();
    for (const char* name : {"序号", "费用代码", "费用名称", "计算基础", "费率", "金额"})
      fields[name] = std::string(line.AttributeValue(name));
    CollectFeeLines(line, lines);
  }
}

std::vector<FeeLines> WholeUnitFeeLines(const fs::path& file) {
  platform::xml::Document document;
  EXPECT_TRUE(document.LoadFile(file.string())) << file;
  std::vector<FeeLines> units;
  for (const platform::xml::Node single : document.Root().Children("单项工程"))
    for (const platform::xml::Node unit : single.Children("单位工程"))
      for (const platform::xml::Node division : unit.Child("费用汇总").Children("费用汇总分部"))
        if (division.AttributeValue("取费标准ID") == "0") CollectFeeLines(division, units.emplace_back());
  return units;
}

double Amount(const std::string& text) {
  double value = 0;
  EXPECT_TRUE(platform::ParseDouble(text, value)) << text;
  return value;
}

// A bid exported from a recalculated sample project answers every fee line of its tender (the sample
// the project was imported from) with the amount the host computed for the line of that name; a line
// whose 计算基础 adds up codes of the division is their sum (社会保险费 of its three parts, 规费 of the
// five statutory fees, 规费、税金 of 规费 and the tax); each statutory fee is the sample's rate of the
// unit's subtotal.
TEST_F(ExportRoad, ABidCarriesEveryFeeLineOfItsTenderWithTheHostsAmounts) {
  const fs::path sample = Sample("cp.xml", SampleOf(hostgen::SampleKind::kControlPrice));
  ImportAndRecalculate(sample, "CP", false);
  ASSERT_EQ(Run({"project-archive", "CP", "--set", "施工单位=广西某建筑工程有限公司", "--set",
                 "工期要求=365天", "--set", "项目经理=赵立新"}),
            0)
      << output();
  const fs::path bid = Path("bid.gxtb");
  ASSERT_EQ(Export("CP", bid, "bid"), 0) << output();

  const std::vector<FeeLines> tender_units = WholeUnitFeeLines(sample), bid_units = WholeUnitFeeLines(bid);
  ASSERT_EQ(bid_units.size(), tender_units.size());
  ASSERT_FALSE(bid_units.empty());
  const std::vector<std::string> unit_folders = {"51", "52", "61", "62"};
  ASSERT_EQ(bid_units.size(), unit_folders.size());
  for (size_t unit = 0; unit < bid_units.size(); ++unit) {
    SCOPED_TRACE("unit " + unit_folders[unit]);
    const FeeLines& tender = tender_units[unit];
    const FeeLines& lines = bid_units[unit];
    ASSERT_EQ(lines.size(), tender.size());
    platform::db::Connection summary;
    summary.open((ProjectDir("CP") / unit_folders[unit] / "汇总库.DB").string());
    std::map<std::string, double> by_code;
    for (size_t i = 0; i < lines.size(); ++i) {
      const auto& line = lines[i];
      SCOPED_TRACE(line.at("费用名称"));
      for (const char* name : {"序号", "费用代码", "费用名称"}) EXPECT_EQ(line.at(name), tender[i].at(name));
      auto host =
          summary.prepare("SELECT 费用 FROM 费用_专业汇总表 WHERE 项目输出 = ? ORDER BY Sort LIMIT 1");
      host.bind(1, line.at("费用名称"));
      ASSERT_TRUE(host.step()) << "the host has no line of the name";
      EXPECT_EQ(line.at("金额"), platform::FormatFixed(host.column(0).as_double(), 2));
      by_code[line.at("费用代码")] = Amount(line.at("金额"));
    }
    std::set<std::string> sums;
    for (size_t i = 0; i < tender.size(); ++i) {
      const auto parts = SplitText(tender[i].at("计算基础"), "+");
      if (parts.size() < 2 || !std::all_of(parts.begin(), parts.end(),
                                           [&](const auto& code) { return by_code.count(code) != 0; }))
        continue;
      double sum = 0;
      for (const std::string& code : parts) sum += by_code.at(code);
      EXPECT_NEAR(by_code.at(tender[i].at("费用代码")), sum, 0.001) << tender[i].at("费用名称");
      sums.insert(tender[i].at("费用代码"));
    }
    EXPECT_EQ(sums, (std::set<std::string>{"E0", "E", "EF"}));
    const double subtotal =
        by_code.at("A") + by_code.at("B1") + by_code.at("B2") + by_code.at("C") + by_code.at("D");
    for (const auto& line : tender) {
      const std::string& code = line.at("费用代码");
      if (!IsOneOf(code, {"E1", "E2", "E3", "E4", "E5"})) continue;
      EXPECT_NEAR(by_code.at(code), RoundHalfUp(subtotal * Amount(line.at("费率")) / 100, 2), 0.001)
          << line.at("费用名称");
    }
  }
}

}  // namespace
