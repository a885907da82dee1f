// A project folder for the project-level writers: the project's 000.GC, its summary table
// 项目_工程汇总 and hand-built unit folders (UnitFixture), with the ProjectExport over it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/project_export.h"
#include "export/unit_fixture.h"

namespace export_test {

// One row of 项目_工程汇总; Sort follows the order rows are given in.
struct SummaryRow {
  std::string unit_no;
  std::string remark;
  std::string mark;
  std::string name;
  std::optional<double> cost;  // no value when not given
  double safety_fee = 0;
  double provisional = 0;
  double fees_and_taxes = 0;
};

class ProjectFixture : public UnitFixture {
 public:
  std::string ProjectDir() const { return root_folder() + "用户文件/P1"; }
  void ProjectIni(std::string_view key, std::string_view value, std::string_view section = "工程档案");
  // Creates 项目_工程汇总 with the rows (replacing an earlier one).
  void SummaryRows(const std::vector<SummaryRow>& rows);
  // An export of the project with its summary database open and today fixed at 2020-01-02.
  std::unique_ptr<xml_export::ProjectExport> Export(BidFormMode mode, bool new_standard = false) const;
};

// The group row and the unit row of a summary, for the tables of the tests.
SummaryRow Group(std::string name, std::optional<double> cost = std::nullopt, std::string remark = "工程项目", std::string mark = "2");
SummaryRow Unit(std::string unit_no, std::optional<double> cost = std::nullopt);

}  // namespace export_test
