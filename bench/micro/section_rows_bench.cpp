// The finishing of a large bill table: a section row before every run of one fee standard, with
// thousands of runs among tens of thousands of rows (items, quotas and descriptions).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bidform/import_context.h"
#include "platform/db/db.h"

namespace {

namespace db = platform::db;

std::string ScratchFile() {
  auto file = std::filesystem::temp_directory_path() / "kdxml-section-rows-bench.db";
  std::filesystem::remove(file);
  return file.string();
}

// rows bill rows; every fifth item changes the fee code, so rows / 15 sections.
void FillBillTable(const std::string& file, int rows) {
  db::Connection connection;
  connection.open(file);
  connection.exec("CREATE TABLE 清单表 (Sort REAL, 名称 TEXT(250), 取费信息 TEXT(20), Mark TEXT(4))");
  db::Transaction transaction(connection);
  auto insert = connection.prepare("INSERT INTO 清单表 (Sort, 名称, 取费信息, Mark) VALUES (?,?,?,?)");
  for (int i = 0; i < rows; ++i) {
    const bool item = i % 3 == 0;
    const std::string fee = (i / 15) % 2 == 0 ? "建筑工程" : "土石方工程";
    insert.bind(1, i + 1).bind(2, "行").bind(3, item ? fee : "").bind(4, item ? "项" : "定额");
    insert.execute();
  }
  transaction.commit();
}

void InsertSectionRows(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  bidform::ImportContext import;
  import.RootFolder = (std::filesystem::temp_directory_path() / "kdxml-no-root" / "").string();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string file = ScratchFile();
    FillBillTable(file, rows);
    state.ResumeTiming();
    bidform::InsertSectionRows(import, file, "清单表");
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(InsertSectionRows)->Arg(3'000)->Arg(30'000)->Arg(150'000)->Unit(benchmark::kMillisecond);

}  // namespace
