/*
 * Builds on disk the project folder that project-level tests work on, and opens an export over it.
 * Keys go to the project's 000.GC and rows to the summary table in 汇总库.DB, which Export then opens
 * from the same folder. Group and Unit only fill row values in memory; nothing is stored until
 * SummaryRows gets them.
 */
#include "export/project_fixture.h"

#include "common/ini.h"
#include "platform/db/connection.h"

namespace export_test {

void ProjectFixture::ProjectIni(std::string_view key, std::string_view value, std::string_view section) {
  IniWriteString(ProjectDir() + "/000.GC", section, key, value);
}

void ProjectFixture::SummaryRows(const std::vector<SummaryRow>& rows) {
  platform::db::Connection connection;
  connection.open(ProjectDir() + "/汇总库.DB");
  // Without the drop a second call would fail on CREATE TABLE.
  connection.exec("DROP TABLE IF EXISTS 项目_工程汇总");
  connection.exec(
      "CREATE TABLE 项目_工程汇总 (Sort REAL, 工程号 TEXT, 备注 TEXT, Mark TEXT, 名称 TEXT, 工程造价 REAL, "
      "安全文明施工费 REAL, 暂估价 REAL, \"规费、税金计价合计\" REAL)");
  int sort = 0;
  for (const SummaryRow& row : rows) {
    // Sort counts from 1 in the order given. A row without a cost gets an empty Value, which keeps
    // it distinct from a cost of 0.
    connection.execute("INSERT INTO 项目_工程汇总 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       {++sort, row.unit_no, row.remark, row.mark, row.name,
                        row.cost ? platform::db::Value(*row.cost) : platform::db::Value(), row.safety_fee,
                        row.provisional, row.fees_and_taxes});
  }
}

std::unique_ptr<xml_export::ProjectExport> ProjectFixture::Export(BidFormMode mode, bool new_standard) const {
  auto project = std::make_unique<xml_export::ProjectExport>();
  project->job = Job(mode);
  project->job.new_standard = new_standard;
  project->project_dir = ProjectDir();
  project->project_db.open(ProjectDir() + "/汇总库.DB");
  project->today = "2020-01-02";
  return project;
}

SummaryRow Group(std::string name, std::optional<double> cost, std::string remark, std::string mark) {
  SummaryRow row;
  row.remark = std::move(remark);
  row.mark = std::move(mark);
  row.name = std::move(name);
  row.cost = cost;
  return row;
}

SummaryRow Unit(std::string unit_no, std::optional<double> cost) {
  SummaryRow row;
  row.unit_no = std::move(unit_no);
  row.remark = "定额";
  row.cost = cost;
  return row;
}

}  // namespace export_test
