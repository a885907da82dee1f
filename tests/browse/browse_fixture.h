// A program folder with the demo host installation (the staging template ztb.db among it), declared as
// the host's folder for the test, a scripted user, and small exchange files written in the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/scratch_folder.h"
#include "fixtures/scripted_ui.h"

namespace browsetest {

class BrowseTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes an exchange file into the scratch folder and returns its path.
  std::string WriteXml(const std::string& name, const std::string& text) const;
  // The staging folder root/tmp/<name> as the system finds it ("tmp" matches the program's "TMP").
  std::filesystem::path StagingFolder(const std::string& name) const;
  // Each row of a query on a staging database as the texts of its columns joined by "|".
  static std::vector<std::string> Rows(const std::filesystem::path& database, const std::string& sql);

  fixtures::ScratchFolder scratch;
  std::filesystem::path root = scratch.path() / "程序";
  fixtures::ScriptedUi ui;
};

// A regional file: 建设项目 with the required attributes and the given children.
std::string RegionalXml(const std::string& children, const std::string& project_name = "测试项目");

// A unit project element with its eight required attributes and the given sections.
std::string UnitXml(const std::string& name, const std::string& sections = "");

}  // namespace browsetest
