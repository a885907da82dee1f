// `kdxml indicators` on an imported project that the host stand-in recalculated with units of three
// quota rules: each unit's family and the stand-in's values reach the block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/host_installation.h"
#include "fixtures/recalculated_project.h"
#include "hostgen/recalc/host_recalc.h"

namespace {

// The JSON text values that follow `"name":` in the output, in order.
std::vector<std::string> ValuesOf(const std::string& text, const std::string& name) {
  std::vector<std::string> found;
  const std::string opening = "\"" + name + "\":\"";
  for (auto at = text.find(opening); at != std::string::npos; at = text.find(opening, at)) {
    at += opening.size();
    found.push_back(text.substr(at, text.find('"', at) - at));
  }
  return found;
}

// The project recalculated with its four units taking the rules in turn: kdxml indicators --json.
std::string IndicatorsJson(const std::vector<std::string>& rules) {
  fixtures::RecalculatedProject project;
  hostgen::WriteHostRecalculation(project.project_dir(), {rules});
  fixtures::KdxmlIo io;
  io.output = project.root() / "output.txt";
  const int status = fixtures::RunKdxml({"--root", project.root().string(), "indicators", "CP1", "--json"}, io);
  const std::string output = fixtures::ReadFile(io.output);
  EXPECT_EQ(status, 0) << output;
  return output;
}

TEST(IndicatorsCommand, BuildingAndInstallationUnitsShowTheStandInsValues) {
  const std::string output = IndicatorsJson({"建筑2013", "安装2015", "安装2008"});
  EXPECT_EQ(ValuesOf(output, "family"), (std::vector<std::string>{"土建工程", "安装工程_2015", "安装工程", "土建工程"}))
      << output;
  const auto totals = ValuesOf(output, "sZj1");
  ASSERT_EQ(totals.size(), 4u) << output;
  for (const auto& total : totals) EXPECT_NE(total, "0");
  // A division of the building bills and a resource of its 工料机 reach the block.
  EXPECT_NE(output.find("土石方工程 分项造价=\\\""), std::string::npos);
  EXPECT_EQ(output.find("土石方工程 分项造价=\\\"0\\\""), std::string::npos);
  EXPECT_EQ(output.find("<人工 总工料量=\\\"0\\\""), std::string::npos) << output;
  EXPECT_NE(output.find("<人工 总工料量="), std::string::npos) << output;
}

TEST(IndicatorsCommand, MunicipalAndLandscapingUnitsShowTheStandInsValues) {
  const std::string output = IndicatorsJson({"市政2007", "市政2014", "园林2013"});
  EXPECT_EQ(ValuesOf(output, "family"), (std::vector<std::string>{"市政工程", "市政工程_2014", "园林工程", "市政工程"}))
      << output;
  for (const auto& total : ValuesOf(output, "sZj1")) EXPECT_NE(total, "0");
  EXPECT_NE(output.find("<工程总造价 金额=\\\"") , std::string::npos) << output;
  EXPECT_EQ(output.find("<工程总造价 金额=\\\"0\\\""), std::string::npos) << output;
}

}  // namespace
