// Small exchange files for the five-point pre-check and dumps of its scratch tables as text.
#pragma once

#include <string>
#include <string_view>

#include "checks/five_point.h"
#include "fixtures/scratch_folder.h"

namespace checks_test {

// A file whose 建设项目 carries `project_attributes` and holds one 单项工程 "单项" with `units`.
std::string ExchangeFile(std::string_view project_attributes, std::string_view units);
// One 单位工程 with its sections; every unit knows fee standard 1 "建筑" and 2 "安装".
std::string Unit(std::string_view name, std::string_view sections);

// The rows of a scratch table, one line each, columns joined by "|" (no value shows as "~"), in load
// order; Sort is left out.
std::string Dump(checks::FivePointRun& run, std::string_view table);

// Writes the file into the folder and loads it under the tag into the run's fresh tables.
void Load(checks::FivePointRun& run, const fixtures::ScratchFolder& folder, std::string_view name, std::string_view text,
          std::string_view tag);

}  // namespace checks_test
