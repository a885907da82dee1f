// The data-set work of an import: tens of thousands of rows appended with texts converted by the
// column types inside one transaction, then the table read back whole and walked.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/db/db.h"

namespace {

namespace db = platform::db;

// Both benchmarks create their table from this list. The declared types matter: AppendRows hands
// texts such as "125.50", "1" and "true" to REAL, INTEGER and BOOLEAN columns, so changing a type
// changes the conversion work being measured.
constexpr const char* kColumns =
    "Sort REAL, 编号 TEXT(50), 名称 TEXT(250), 单位 TEXT(20), 工程量 REAL, 综合单价 REAL, 合价 REAL, "
    "取费信息 TEXT(20), Mark TEXT(8), 材料 TEXT, 类别 INTEGER, 标志 BOOLEAN";

// Removes any file left by an earlier run, since CREATE TABLE would fail on a table that already
// exists. Both benchmarks use this one path, so call it only before a connection to the file is
// opened.
std::string ScratchFile() {
  auto file = std::filesystem::temp_directory_path() / "kdxml-db-bench.db";
  std::filesystem::remove(file);
  return file.string();
}

void AppendRows(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::string file = ScratchFile();
    db::Connection connection;
    connection.open(file);
    connection.exec(std::string("CREATE TABLE 清单表 (") + kColumns + ")");
    db::DataSet table;
    table.open_table(connection, "清单表", "Sort");
    // The fields are looked up by name once, outside the row loop. The numeric indexes below
    // depend on this order; 材料 is left out and is never set.
    db::Field fields[] = {table.field("Sort"), table.field("编号"),     table.field("名称"),
                          table.field("单位"), table.field("工程量"),   table.field("综合单价"),
                          table.field("合价"), table.field("取费信息"), table.field("Mark"),
                          table.field("类别"), table.field("标志")};
    // One transaction spans all the appends, so the cost of a commit is paid once and not per row.
    db::Transaction transaction(connection);
    for (int i = 0; i < rows; ++i) {
      table.append();
      fields[0].set_int64(i + 1);
      fields[1].set_text("010101001" + std::to_string(i));
      fields[2].set_text("平整场地");
      fields[3].set_text("m2");
      fields[4].set_text("125.50");
      fields[5].set_text("3.21");
      fields[6].set_text("402.86");
      fields[7].set_text("建筑工程");
      fields[8].set_text("项");
      fields[9].set_text("1");
      fields[10].set_text("true");
      table.post();
    }
    transaction.commit();
    state.PauseTiming();
    std::filesystem::remove(file);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(AppendRows)->Arg(50000)->Unit(benchmark::kMillisecond);

void OpenAndWalk(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  std::string file = ScratchFile();
  {
    // This block ends the filling connection before the timed loop opens the file again.
    db::Connection connection;
    connection.open(file);
    connection.exec(std::string("CREATE TABLE 清单表 (") + kColumns + ")");
    db::Transaction transaction(connection);
    db::Statement insert = connection.prepare(
        "INSERT INTO 清单表 (Sort, 编号, 名称, 工程量, Mark) VALUES (?, ?, '平整场地', 125.5, '项')");
    for (int i = 0; i < rows; ++i)
      insert.bind(1, db::Value(i)).bind(2, db::Value(std::to_string(i))).execute();
    transaction.commit();
  }
  // Opening the file and the table counts in every iteration, along with the walk.
  for (auto _ : state) {
    db::Connection connection;
    connection.open(file);
    db::DataSet table;
    table.open_table(connection, "清单表", "Sort");
    db::Field quantity = table.field("工程量");
    double sum = 0;
    for (table.first(); !table.eof(); table.next()) sum += quantity.as_double();
    // Keeps the otherwise unused sum, 125.5 x 50,000 = 6,275,000, from being optimized away with
    // the reads.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * rows);
  std::filesystem::remove(file);
}
BENCHMARK(OpenAndWalk)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
