// The pricing import: CopyQuotaRows against a literal walk of the row-by-row statements, a tender
// priced from the packed control-price import of the same sample, and the refusals.
#include "conversion/pricing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/import_marker.h"
#include "common/ini.h"
#include "conversion/archive.h"
#include "conversion_fixtures.h"
#include "exports/exports.h"
#include "fixtures/host_installation.h"
#include "fixtures/sample_file.h"
#include "fixtures/scratch_folder.h"
#include "fixtures/scripted_ui.h"
#include "hostgen/projects/project_archive.h"
#include "platform/db/connection.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using platform::db::Connection;
using platform::db::Value;

// Sort is left out because a copied row gets a new position. WriteBill builds its tables from the
// same list, so each column named here exists on both sides.
const std::vector<std::string> kCopied = {"编号", "名称", "单位", "标准单位", "工程量", "标准工程量", "附注信息",
                                          "经济指标量", "经济指标分部", "取费信息", "工作内容", "材料", "公式",
                                          "调整", "备注", "算式工程量", "换算信息", "Mark"};

// The row-by-row statements of the pricing walk, kept literally: one shift over the table and one
// insert per copied quota, the fetched target rows never refreshed.
void LiteralCopy(Connection& db, const std::string& table) {
  struct Row {
    double sort;
    std::string mark, code;
  };
  // Ordering by Sort matters twice: the walk relies on it, and the index of a source row is later
  // used as the OFFSET into the same ordering.
  auto read = [&](const std::string& schema) {
    std::vector<Row> rows;
    auto select = db.prepare("SELECT Sort, Mark, 编号 FROM " + schema + ".\"" + table + "\" ORDER BY Sort");
    while (select.step()) rows.push_back({select.column(0).as_double(), select.column(1).as_text(), select.column(2).as_text()});
    return rows;
  };
  // Both sides are read before the first write. The Sort values in `target` therefore stay the
  // original ones while the table shifts underneath.
  const std::vector<Row> target = read("main"), source = read("src");
  std::string columns;
  for (const std::string& column : kCopied) columns += ", \"" + column + "\"";
  int descriptions = 0;
  // The walk goes from the last row up. Quotas put under a lower item shift rows further down, so
  // the fetched Sort of the items still to come stays true as long as it rises from row to row.
  for (int i = static_cast<int>(target.size()) - 1; i >= 0;) {
    if (target[i].mark == "描述") ++descriptions;
    if (target[i].mark != "项") {
      --i;
      continue;
    }
    // The point is the place of the item's last description, assuming they follow it in steps of
    // one. An item at 10 with three descriptions gives 13, so its first quota lands at 14.
    double point = target[i].sort + descriptions;
    const std::string code = target[i].code;
    // Takes the first source row with the item's code, whatever its mark; with no such row the
    // item receives nothing and the walk goes on.
    int j = -1;
    for (int k = 0; k < static_cast<int>(source.size()) && j < 0; ++k)
      if (source[k].code == code) j = k;
    if (j >= 0) {
      const int last = static_cast<int>(source.size()) - 1;
      bool end = false;
      // Reads on below the matching source item and copies quotas until another kind of row or the
      // end. Descriptions between quotas are stepped over, so Q1, d, Q2 yields Q1 and Q2.
      while (true) {
        // On the last row j no longer moves, so `end` has to stop the loop. If the item itself is
        // the last row, it is read again here and its mark breaks the loop.
        if (j < last) ++j;
        if (j == last && source[j].mark == "描述") end = true;
        if (j != last && source[j].mark == "描述") continue;
        if (source[j].mark != "定额" || end) break;
        // Everything past the point moves down by one to free the slot that the insert fills. The
        // point then advances, which keeps quotas in source order.
        db.execute("UPDATE main.\"" + table + "\" SET Sort=Sort+1 WHERE Sort>?", {Value(point)});
        point += 1;
        db.execute("INSERT INTO main.\"" + table + "\" (Sort" + columns + ") SELECT ?" + columns + " FROM src.\"" +
                       table + "\" ORDER BY Sort LIMIT 1 OFFSET ?",
                   {Value(point), Value(static_cast<std::int64_t>(j))});
        // Without this flag the last source row, being a quota, would be inserted over and over.
        if (j == last) end = true;
      }
    }
    // The walk resumes above the first target row with this code, not above the current one. With
    // C1, C2, C1 the lower C1 is handled, then i becomes -1: C2 and the upper C1 receive no
    // quotas. A code that occurs once simply moves the walk up by one row.
    for (int k = 0; k < static_cast<int>(target.size()); ++k) {
      if (target[k].code == code) {
        i = k - 1;
        break;
      }
    }
    // The next item counts its own descriptions from zero.
    descriptions = 0;
  }
}

// Rows with equal Sort are ordered by rowid, so two tables filled in the same sequence compare
// equal even where positions collide.
std::vector<std::string> Walked(Connection& db, const std::string& table) {
  std::vector<std::string> rows;
  auto select = db.prepare("SELECT Sort, 编号, Mark FROM main.\"" + table + "\" ORDER BY Sort, rowid");
  while (select.step())
    rows.push_back(select.column(0).as_text() + " " + select.column(1).as_text() + " " + select.column(2).as_text());
  return rows;
}

struct BillRow {
  double sort;
  std::string mark, code;
};

// The name and 材料 are derived from the code, so a copied row whose columns came from different
// source rows can be recognised. Sort is REAL because some cases use fractional positions.
void WriteBill(const fs::path& file, const std::vector<BillRow>& rows) {
  Connection db;
  db.open(file.string());
  std::string columns = "Sort REAL";
  for (const std::string& column : kCopied) columns += ", \"" + column + "\" TEXT";
  db.exec("CREATE TABLE 清单表 (" + columns + ")");
  for (const BillRow& row : rows)
    db.execute("INSERT INTO 清单表 (Sort, Mark, 编号, 名称, 材料) VALUES (?, ?, ?, ?, ?)",
               {Value(row.sort), Value(row.mark), Value(row.code), Value(row.code + "名"), Value("m" + row.code)});
}

struct WalkCase {
  std::string name;
  std::vector<BillRow> target, source;
  std::vector<std::string> expected;  // the result, where the case pins it down beyond the literal walk
};

TEST(CopyQuotaRows, GivesWhatTheRowByRowStatementsGive) {
  // In "quotas present stay behind", C1 at 1 with one description gives point 2. Q9 moves from 3
  // to 4, C2 from 4 to 5, and Q1 takes 3, ahead of the quota that was there before. An empty
  // `expected` leaves the literal walk as the sole measure.
  const std::vector<WalkCase> cases = {
      {"descriptions",
       {{10, "项", "C1"}, {11, "描述", ""}, {12, "描述", ""}, {13, "描述", ""}, {14, "项", "C2"}, {15, "描述", ""}},
       {{1, "项", "C1"}, {2, "定额", "Q1"}, {3, "定额", "Q2"}, {4, "项", "C2"}, {5, "定额", "Q3"}},
       {"10 C1 项", "11  描述", "12  描述", "13  描述", "14 Q1 定额", "15 Q2 定额", "16 C2 项", "17  描述",
        "18 Q3 定额"}},
      {"quotas present stay behind",
       {{1, "项", "C1"}, {2, "描述", ""}, {3, "定额", "Q9"}, {4, "项", "C2"}},
       {{1, "项", "C1"}, {2, "定额", "Q1"}, {3, "项", "C2"}},
       {"1 C1 项", "2  描述", "3 Q1 定额", "4 Q9 定额", "5 C2 项"}},
      {"a description among source quotas",
       {{1, "项", "C1"}, {2, "项", "C2"}},
       {{1, "项", "C1"}, {2, "定额", "Q1"}, {3, "描述", "d"}, {4, "定额", "Q2"}, {5, "项", "C2"}},
       {"1 C1 项", "2 Q1 定额", "3 Q2 定额", "4 C2 项"}},
      {"missing code", {{1, "项", "C3"}, {2, "项", "C1"}}, {{1, "项", "C1"}, {2, "定额", "Q1"}}, {}},
      {"last source row a quota", {{1, "项", "C1"}}, {{1, "项", "C1"}, {2, "描述", ""}, {3, "定额", "Q1"}},
       {"1 C1 项", "2 Q1 定额"}},
      {"last source row a description", {{1, "项", "C1"}}, {{1, "项", "C1"}, {2, "描述", ""}}, {"1 C1 项"}},
      {"a code twice in the target",
       {{1, "项", "C1"}, {2, "项", "C2"}, {3, "项", "C1"}},
       {{1, "项", "C1"}, {2, "定额", "Q1"}, {3, "项", "C2"}, {4, "定额", "Q2"}},
       {"1 C1 项", "2 C2 项", "3 C1 项", "4 Q1 定额"}},
      {"fractional sorts",
       {{1, "项", "C1"}, {1.5, "描述", ""}, {2.5, "项", "C2"}, {2.75, "描述", ""}, {4, "项", "C3"}},
       {{1, "项", "C1"}, {2, "定额", "Q1"}, {3, "定额", "Q2"}, {4, "项", "C2"}, {5, "定额", "Q3"}, {6, "项", "C3"},
        {7, "定额", "Q4"}},
       {}},
      {"descriptions sharing the item's sort: a point above the later item's",
       {{1, "项", "C1"}, {1, "描述", ""}, {1, "描述", ""}, {2, "项", "C2"}},
       {{1, "项", "C1"}, {2, "定额", "Q1"}, {3, "项", "C2"}, {4, "定额", "Q2"}, {5, "定额", "Q3"}},
       {}},
  };
  // In the last case three rows share Sort 1, which gives C1 the point 3, above C2 at 2. C2 was
  // handled first and put Q2 at 3 and Q3 at 4; C1's Q1 then moves Q3 to 5 and lands at 4, between
  // them. CopyQuotaRows has to reproduce even this order.
  for (const WalkCase& test : cases) {
    fixtures::ScratchFolder dir;
    // The target is written twice from the same rows, so that each method changes a database of
    // its own while both read one source.
    WriteBill(dir.path() / "target.db", test.target);
    WriteBill(dir.path() / "literal.db", test.target);
    WriteBill(dir.path() / "source.db", test.source);
    Connection fast, literal;
    fast.open((dir.path() / "target.db").string());
    literal.open((dir.path() / "literal.db").string());
    // Both methods expect the source database under the schema name "src".
    for (Connection* db : {&fast, &literal}) db->attach((dir.path() / "source.db").string(), "src");
    conversion::CopyQuotaRows(fast, "清单表");
    LiteralCopy(literal, "清单表");
    EXPECT_EQ(Walked(fast, "清单表"), Walked(literal, "清单表")) << test.name;
    if (!test.expected.empty()) {
      EXPECT_EQ(Walked(fast, "清单表"), test.expected) << test.name;
    }
    // Counts quotas whose 材料 is not "m" plus their own code. Walked does not show that column, so
    // a value taken from the wrong source row would otherwise go unnoticed.
    auto memo = fast.prepare("SELECT count(*) FROM 清单表 WHERE Mark = '定额' AND 材料 <> 'm' || 编号");
    memo.step();
    EXPECT_EQ(memo.column(0).as_int64(), 0) << test.name;
  }
}

std::vector<std::string> Column(Connection& db, const std::string& sql) {
  std::vector<std::string> values;
  auto rows = db.prepare(sql);
  while (rows.step()) values.push_back(rows.column(0).as_text());
  return values;
}

// A tender and the control-price import of the same sample, the latter packed as a priced archive.
class PricingTest : public ::testing::Test {
 protected:
  // Builds both sides from one sample so that their units carry the same names: the tender becomes
  // project T1, the control price becomes CP1 and is packed. The request then lists T1's units in
  // Sort order, as folder and name.
  void SetUp() override {
    tmp_ = root_.path() / "tmp";
    fs::create_directories(tmp_);
    setenv("TMPDIR", tmp_.c_str(), 1);  // the staging folder shows here
    fixtures::MakeHostInstallation(root_.path());
    const fs::path tender = fixtures::WriteSample(root_.path() / "招标.gxzb");
    hostgen::SampleOptions options;
    options.kind = hostgen::SampleKind::kControlPrice;
    const fs::path control = fixtures::WriteSample(root_.path() / "控制价.gxtb", options);
    fixtures::ScriptedUi ui;
    // These answers are queued for Zj_Xml below: the source form, the file and the project number,
    // which also names the folder under 用户文件.
    ui.ExpectForm("电子标", {"BitBtn4"});
    ui.ExpectOpenFile("", tender.string());
    ui.ExpectInput("请输入工程号", "T1");
    // The exported functions take CP936 text, while paths here are UTF-8, so each path is
    // converted on its way in.
    const std::string root_text = platform::Utf8ToCp936(root_.text() + "/");
    ASSERT_EQ(Zj_Xml(0, root_text.c_str(), 17, 0, 0), 1);
    const fs::path priced = root_.path() / "用户文件" / "CP1";
    ASSERT_EQ(Zj_XmlTb(0, root_text.c_str(), platform::Utf8ToCp936(control.string()).c_str(),
                       platform::Utf8ToCp936(priced.string()).c_str()),
              1);
    {
      // The inner block closes this connection before the project is packed.
      Connection tree;
      tree.open((priced / "工程库.DB").string(), platform::db::OpenMode::kReadOnly);
      auto rows = tree.prepare("SELECT 工程名称, 工程号 FROM 工程项目 WHERE LEVEL = 3");
      while (rows.step()) archive_numbers_[rows.column(0).as_text()] = rows.column(1).as_text();
    }
    archive_ = root_.path() / "priced.V17";
    hostgen::PackInstalledProject(priced, archive_, std::nullopt);
    project_ = root_.path() / "用户文件" / "T1";
    Connection tree;
    tree.open((project_ / "工程库.DB").string(), platform::db::OpenMode::kReadOnly);
    auto rows = tree.prepare("SELECT 工程号, 工程名称 FROM 工程项目 WHERE LEVEL = 3 ORDER BY Sort");
    while (rows.step())
      request_.imported_units.emplace_back((project_ / rows.column(0).as_text()).string(), rows.column(1).as_text());
    request_.archive = archive_.string();
  }
  // The variable belongs to the whole process; left set, it would point later tests at a folder
  // that is gone.
  void TearDown() override { unsetenv("TMPDIR"); }

  // The priced archive unpacked, changed and packed again under `name`.
  fs::path Repack(const std::string& name, const std::function<void(const fs::path&)>& change,
                  const std::optional<std::string>& password = std::nullopt) {
    // Any folder left under this name is removed first. The changed copy stays on disk after
    // packing, and the missing-table test reads its expected resources from there.
    const fs::path folder = root_.path() / "repack" / name;
    fs::remove_all(folder);
    // EXPECT, because an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(conversion::ExtractArchive(archive_.string(), folder.string(), {}));
    // The change must close its databases before it returns, since packing reads the files
    // straight afterwards.
    change(folder);
    const fs::path archive = root_.path() / name;
    hostgen::PackProjectArchive(folder, archive, password);
    return archive;
  }

  // No staging folder of the import is left in the temporary folder.
  bool NoStaging() const {
    for (const auto& entry : fs::directory_iterator(tmp_))
      if (entry.path().filename().string().starts_with("kdxml-pricing-")) return false;
    return true;
  }

  // The folder in the archive of the unit that prices imported unit u (the one of the same name).
  std::string ArchiveNumber(std::size_t u) const { return archive_numbers_.at(request_.imported_units[u].second); }

  fixtures::ScratchFolder root_;
  fs::path tmp_, archive_, project_;
  // Maps a unit's name to its number in the control-price project. The tender numbers its units
  // separately, so the name is the link between the two.
  std::map<std::string, std::string> archive_numbers_;
  conversion::PricingRequest request_;
};

TEST_F(PricingTest, ATenderIsPricedFromThePackedControlPriceImport) {
  ASSERT_GE(request_.imported_units.size(), 2u);
  // The expected bill tables: the literal walk on copies of the tender's units.
  const fs::path unpacked = root_.path() / "unpacked";
  ASSERT_TRUE(conversion::ExtractArchive(archive_.string(), unpacked.string(), {}));
  std::vector<std::vector<std::string>> expected;
  // Worked out before the import runs, because the import changes the very databases copied here.
  for (std::size_t u = 0; u < request_.imported_units.size(); ++u) {
    const fs::path folder = request_.imported_units[u].first;
    const std::string number = ArchiveNumber(u);
    fs::copy_file(fs::path(folder) / "工程库.DB", root_.path() / ("expected" + number + ".db"));
    Connection copy;
    copy.open((root_.path() / ("expected" + number + ".db")).string());
    copy.attach((unpacked / number / "工程库.DB").string(), "src");
    std::vector<std::string> tables;
    for (const char* table : {"清单表", "措施表"}) {
      LiteralCopy(copy, table);
      std::vector<std::string> rows = Walked(copy, table);
      tables.insert(tables.end(), rows.begin(), rows.end());
    }
    expected.push_back(tables);
  }
  // The tables the pricing does not replace, each with its rows.
  auto kept = [](const fs::path& unit_folder) {
    Connection unit;
    unit.open((unit_folder / "工程库.DB").string(), platform::db::OpenMode::kReadOnly);
    std::vector<std::string> tables;
    for (const std::string& table : unit.table_names()) {
      // Leaves out what pricing replaces: the two bill tables, the resources, and the tables whose
      // names contain 专业_ or 单价_. The rest is recorded as name and row count.
      if (table == "清单表" || table == "措施表" || table == "工料机" || table.find("专业_") != std::string::npos ||
          table.find("单价_") != std::string::npos)
        continue;
      tables.push_back(table + ":" + Column(unit, "SELECT count(*) FROM \"" + table + "\"").front());
    }
    return tables;
  };
  const std::vector<std::string> kept_before = kept(request_.imported_units[0].first);
  ASSERT_FALSE(kept_before.empty());

  fixtures::ScriptedUi ui;
  const conversion::PricingOutcome outcome = conversion::ImportProjectPricing(request_);
  EXPECT_EQ(outcome.priced, static_cast<int>(request_.imported_units.size()));
  EXPECT_TRUE(outcome.succeeded());
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"组价完成!"});
  EXPECT_TRUE(NoStaging());  // the staging folder is gone

  for (std::size_t u = 0; u < request_.imported_units.size(); ++u) {
    const fs::path folder = request_.imported_units[u].first;
    const std::string number = ArchiveNumber(u);
    Connection unit, source;
    unit.open((folder / "工程库.DB").string(), platform::db::OpenMode::kReadOnly);
    source.open((unpacked / number / "工程库.DB").string(), platform::db::OpenMode::kReadOnly);
    std::vector<std::string> got = Walked(unit, "清单表"), measures = Walked(unit, "措施表");
    got.insert(got.end(), measures.begin(), measures.end());
    EXPECT_EQ(got, expected[u]) << number;
    // Equality with the literal walk would also hold if neither had copied a thing; this shows
    // that quotas did arrive.
    EXPECT_FALSE(Column(unit, "SELECT 1 FROM 清单表 WHERE Mark = '定额'").empty()) << number;
    // An underscore is a wildcard in LIKE, so it is escaped to match a real underscore in the
    // table name.
    for (const std::string& table : Column(source, "SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                                   "(name = '工料机' OR name LIKE '%专业\\_%' ESCAPE '\\' OR "
                                                   "name LIKE '%单价\\_%' ESCAPE '\\')")) {
      const std::string count = "SELECT count(*) FROM \"" + table + "\"";
      EXPECT_EQ(Column(unit, count), Column(source, count)) << number << " " << table;
    }
    // The counts were taken before the import for the first unit alone.
    if (u == 0) {
      EXPECT_EQ(kept(folder), kept_before);  // other tables kept
    }
  }
}

TEST_F(PricingTest, MatchesByNameAndRuleAndOpensEveryKindOfArchive) {
  fixtures::ScriptedUi ui;
  // The first unit's name and the second unit's rule differ: neither is priced.
  conversion::PricingRequest request = request_;
  request.imported_units[0].second += "X";
  const fs::path first = request.imported_units[0].first, second = request.imported_units[1].first;
  // Written before the snapshots, so the changed rule is part of what must stay as it is. It also
  // remains in the second unit for the rest of this test.
  IniWriteString((second / "000.GC").string(), "工程档案", "定额规则", "安装2015");
  const auto first_before = conversion_fixtures::Snapshot(first), second_before = conversion_fixtures::Snapshot(second);
  EXPECT_EQ(conversion::ImportProjectPricing(request).priced, static_cast<int>(request.imported_units.size()) - 2);
  EXPECT_EQ(conversion_fixtures::Snapshot(first), first_before);
  EXPECT_EQ(conversion_fixtures::Snapshot(second), second_before);

  // Two archive units of one name both price the first imported unit of that name.
  const std::string first_name = request_.imported_units[0].second;
  const fs::path twice = Repack("twice.V17", [&](const fs::path& folder) {
    Connection summary;
    summary.open((folder / "汇总库.DB").string());
    summary.execute("UPDATE 项目_工程项目 SET 工程名称 = ? WHERE LEVEL = 3", {Value(first_name)});
  });
  // Starts again from the unchanged request, which drops the "X" added to the first unit's name.
  request = request_;
  request.archive = twice.string();
  const std::size_t units = request.imported_units.size();
  // The result counts pricings done, not different units priced: the archive's units all carry the
  // first name now, yet the total is the full number.
  EXPECT_EQ(conversion::ImportProjectPricing(request).priced, static_cast<int>(units));

  // A lower-case .v17 needs no password; another extension opens only with it.
  fs::copy_file(archive_, root_.path() / "lower.v17");
  request = request_;
  request.archive = (root_.path() / "lower.v17").string();
  // More than zero is asked, not the full count, because the second unit still carries the rule
  // written above and does not match.
  EXPECT_GT(conversion::ImportProjectPricing(request).priced, 0);
  const fs::path locked = Repack("locked.gcz", [](const fs::path&) {}, std::string("pw-123"));
  request.archive = locked.string();
  EXPECT_EQ(conversion::ImportProjectPricing(request).priced, 0);
  request.archives.password = "pw-123";
  EXPECT_GT(conversion::ImportProjectPricing(request).priced, 0);
  EXPECT_TRUE(NoStaging());
}

TEST_F(PricingTest, FailuresAreToldAndLeaveTheUnitsAsTheyWere) {
  // The archive is a function so that it is built when its case runs. An empty `prepare` means
  // that the units and the request stay as SetUp left them.
  struct Case {
    std::string name;
    std::function<fs::path()> archive;
    std::function<void()> prepare;
    std::string message;  // part of the last message
  };
  const std::string first = ArchiveNumber(0);
  const std::vector<Case> cases = {
      {"file missing", [&] { return root_.path() / "none.V17"; }, {}, "none.V17”：文件不存在，未组价"},
      {"a folder", [&] { return root_.path(); }, {}, "这是一个文件夹"},
      {"a device", [] { return fs::path("/dev/zero"); }, {}, "这不是普通文件（设备、管道或套接字），不能读取"},
      {"unpack failed",
       [&] {
         fixtures::WriteFile(root_.path() / "bad.V17", "garbage");
         return root_.path() / "bad.V17";
       },
       {}, "工程文件不正确！"},
      {"not a multi-unit project",
       [&] {
         return Repack("single.V17", [&](const fs::path& folder) {
           IniWriteString((folder / "000.GC").string(), "工程档案", "定额规则", "建筑2013");
         });
       },
       {}, "不是多个单位工程"},
      {"unit list unreadable",
       [&] {
         return Repack("nolist.V17", [](const fs::path& folder) {
           Connection summary;
           summary.open((folder / "汇总库.DB").string());
           summary.exec("DROP TABLE 项目_工程项目");
         });
       },
       {}, "导入汇总库打开失败！"},
      {"no unit of that name",
       [&] { return archive_; },
       [&] {
         for (auto& unit : request_.imported_units) unit.second += "X";
       },
       "没有与工程组价文件中单位工程同名"},
      {"a unit number leaving the project",
       [&] {
         return Repack("escape.V17", [](const fs::path& folder) {
           Connection summary;
           summary.open((folder / "汇总库.DB").string());
           // The SQL receives ..\x as the unit number. The expected message is the one for no
           // matching unit, so such a row is passed over and not followed out of the project.
           summary.exec("UPDATE 项目_工程项目 SET 工程号 = '..\\x' WHERE LEVEL = 3");
         });
       },
       {}, "没有与工程组价文件中单位工程同名"},
      {"an error in the middle of the walk",
       [&] { return archive_; },
       [&] {
         Connection unit;
         unit.open((fs::path(request_.imported_units[0].first) / "工程库.DB").string());
         // The trigger lets a quota in while the table has none and aborts the next, so the
         // failure comes after rows have been written and the rollback has something to undo. It
         // stays in the database afterwards, which is why this case has to run last.
         unit.exec(
             "CREATE TRIGGER stop BEFORE INSERT ON 清单表 WHEN (SELECT count(*) FROM 清单表 WHERE Mark = '定额') > 0 "
             "BEGIN SELECT RAISE(ABORT, 'injected'); END;");
       },
       "组价完成!"},
  };
  for (const Case& test : cases) {
    fixtures::ScriptedUi ui;
    const fs::path archive = test.archive();
    // Saved before `prepare`, which may rename the units in the request; the end of the loop puts
    // it back for the next case.
    const conversion::PricingRequest saved = request_;
    if (test.prepare) test.prepare();
    // Taken after `prepare`, so an added trigger counts as the unit's earlier state and not as a
    // change made by the import.
    const auto first_unit = conversion_fixtures::Snapshot(fs::path(request_.imported_units[0].first));
    request_.archive = archive.string();
    const conversion::PricingOutcome outcome = conversion::ImportProjectPricing(request_);
    const int priced = outcome.priced;
    ASSERT_FALSE(ui.Messages().empty()) << test.name;
    // Either way the outcome says the pricing did not do all its work.
    EXPECT_FALSE(outcome.succeeded()) << test.name;
    EXPECT_NE(ui.Messages().back().find(test.message), std::string::npos) << test.name << ": " << ui.Messages().back();
    EXPECT_TRUE(NoStaging()) << test.name;
    // A finished message marks the case where one unit fails and the others go on; in the
    // remaining cases nothing is priced and the error repeats the last message.
    if (test.message != "组价完成!") {
      EXPECT_EQ(priced, 0) << test.name;
      EXPECT_EQ(outcome.error, ui.Messages().back()) << test.name;
    } else {
      // The first unit failed and is told; it is as it was, the others are priced.
      EXPECT_EQ(priced, static_cast<int>(request_.imported_units.size()) - 1) << test.name;
      EXPECT_NE(ui.Messages().front().find("组价失败"), std::string::npos) << test.name;
      EXPECT_EQ(outcome.units_left, std::vector<std::string>{request_.imported_units[0].second}) << test.name;
    }
    EXPECT_EQ(conversion_fixtures::Snapshot(fs::path(request_.imported_units[0].first)), first_unit) << test.name;
    // A failed unit was rolled back: the project is whole and keeps no mark of an unfinished import.
    EXPECT_EQ(HalfBuiltProjectMessage(project_.string()), std::nullopt) << test.name;
    request_ = saved;
  }
}

// A bill table that one side lacks is named ("打开库出错", the unit, the file and the table) and its
// quotas are not copied; the unit's other bill table, its resources and fee tables are priced, and so
// are the other units. The outcome records the table passed over.
TEST_F(PricingTest, ABillTableOneSideLacksIsNamedAndTheUnitPricedWithoutIt) {
  struct Case {
    std::string name;
    std::string table;
    bool archive_side;
  };
  for (const Case& test : {Case{"the archive unit lacks 措施表", "措施表", true},
                           Case{"the imported unit lacks 清单表", "清单表", false}}) {
    SCOPED_TRACE(test.name);
    const conversion::PricingRequest saved = request_;
    const fs::path unit = request_.imported_units[0].first;
    const std::string other = test.table == "清单表" ? "措施表" : "清单表";
    // This is where Repack leaves its unpacked copy; the other case points it at a plain
    // extraction instead.
    fs::path source_folder = root_.path() / "repack" / "lacks.V17";
    // The unit's database is saved because the import changes it, and in the second case the test
    // drops a table from it. It is copied back at the end so that the next case starts from the
    // same state.
    fs::copy_file(unit / "工程库.DB", root_.path() / "saved.db", fs::copy_options::overwrite_existing);
    if (test.archive_side) {
      request_.archive = Repack("lacks.V17", [&](const fs::path& folder) {
                           Connection source;
                           source.open((folder / ArchiveNumber(0) / "工程库.DB").string());
                           source.exec("DROP TABLE " + test.table);
                         }).string();
    } else {
      source_folder = root_.path() / "unpacked";
      ASSERT_TRUE(conversion::ExtractArchive(archive_.string(), source_folder.string(), {}));
      Connection target;
      target.open((unit / "工程库.DB").string());
      target.exec("DROP TABLE " + test.table);
    }
    auto resources = [](const fs::path& database) {
      Connection unit_db;
      unit_db.open(database.string(), platform::db::OpenMode::kReadOnly);
      // Joins the resource rows into a single string, so one comparison covers their codes, names
      // and order.
      return Column(unit_db, "SELECT group_concat(编号 || '/' || 名称) FROM 工料机");
    };
    const std::vector<std::string> source_resources =
        resources(source_folder / ArchiveNumber(0) / "工程库.DB");
    // The two sides must differ beforehand, or finding them equal after the import would prove
    // nothing.
    ASSERT_NE(resources(unit / "工程库.DB"), source_resources);

    fixtures::ScriptedUi ui;
    const conversion::PricingOutcome outcome = conversion::ImportProjectPricing(request_);
    EXPECT_EQ(outcome.priced, static_cast<int>(request_.imported_units.size()));
    EXPECT_TRUE(outcome.units_left.empty());
    ASSERT_EQ(outcome.tables_passed.size(), 1u);
    const std::string& shown = outcome.tables_passed[0];
    EXPECT_TRUE(shown.starts_with("打开库出错（单位工程“" + request_.imported_units[0].second + "”："))
        << shown;
    EXPECT_NE(shown.find("工程库.DB，表“" + test.table + "”"), std::string::npos) << shown;
    // The side that lacks it is named: the archive's unit by the archive and the path inside it (the
    // folder it was unpacked into is gone when the import ends), the imported unit by its own file.
    const std::string archive_unit = request_.archive + " 中的 " + ArchiveNumber(0) + "/工程库.DB";
    // Comparing the two truth values checks both directions: the archive's unit is named when it
    // lacks the table and is absent from the message when it does not.
    EXPECT_EQ(shown.find(archive_unit) != std::string::npos, test.archive_side) << shown;
    EXPECT_EQ(shown.find((unit / "工程库.DB").string()) != std::string::npos, !test.archive_side) << shown;
    EXPECT_EQ(shown.find("kdxml-pricing-"), std::string::npos) << shown;
    EXPECT_FALSE(outcome.succeeded());
    // The passed table is shown before the closing message, in the same words the outcome records.
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{shown, "组价完成!"}));

    {
      // The block ends this connection before the saved database is copied over the file.
      Connection target;
      target.open((unit / "工程库.DB").string(), platform::db::OpenMode::kReadOnly);
      EXPECT_FALSE(Column(target, "SELECT 1 FROM " + other + " WHERE Mark = '定额'").empty()) << other;
      if (test.archive_side) {
        EXPECT_TRUE(Column(target, "SELECT 1 FROM " + test.table + " WHERE Mark = '定额'").empty());
      }
    }
    EXPECT_EQ(resources(unit / "工程库.DB"), source_resources);
    fs::copy_file(root_.path() / "saved.db", unit / "工程库.DB", fs::copy_options::overwrite_existing);
    request_ = saved;
  }
}

TEST_F(PricingTest, FeeTableNamesAreQuoted) {
  const fs::path archive = Repack("quoted.V17", [&](const fs::path& folder) {
    Connection unit;
    unit.open((folder / ArchiveNumber(0) / "工程库.DB").string());
    // A double quote inside a quoted SQL name is written twice, so the table is called 单价_a"b. Its
    // 单价_ part makes the import copy it, and a statement that pasted the name in unescaped would
    // fail.
    unit.exec("CREATE TABLE \"单价_a\"\"b\" (x TEXT); INSERT INTO \"单价_a\"\"b\" VALUES ('q');");
  });
  fixtures::ScriptedUi ui;
  request_.archive = archive.string();
  EXPECT_GT(conversion::ImportProjectPricing(request_).priced, 0);
  Connection unit;
  unit.open((fs::path(request_.imported_units[0].first) / "工程库.DB").string(), platform::db::OpenMode::kReadOnly);
  EXPECT_EQ(Column(unit, "SELECT x FROM \"单价_a\"\"b\""), std::vector<std::string>{"q"});
}

}  // namespace
