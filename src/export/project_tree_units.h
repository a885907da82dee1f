// The rows of the project tree 项目_工程项目 as the export checks walk them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/connection.h"

namespace xml_export {

// A row as stored (not trimmed); a column the table lacks reads as empty.
struct ProjectTreeUnit {
  std::string number;  // 工程号: the unit's folder inside the project folder, empty on group rows
  std::string name;    // 工程名称
  std::string kind;    // 工程类型: the unit's quota standard
};

// Every row of 项目_工程项目 in Sort order; nullopt after the message "打开库出错" when the table cannot
// be opened.
std::optional<std::vector<ProjectTreeUnit>> ReadProjectTreeUnits(platform::db::Connection& project_db);

// The same rows from the summary database of the project in `project_dir`, opened read-only; nullopt,
// with no message, when it or the table cannot be read.
std::optional<std::vector<ProjectTreeUnit>> ReadProjectTreeUnitsOf(const std::filesystem::path& project_dir);

}  // namespace xml_export
