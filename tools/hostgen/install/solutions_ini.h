// Zjk.INI of the demo installation: the reference solutions of the pre-check findings, one section per
// kind of finding, its entry "解决方法" holding the lines of the solution joined by FieldSeparator.
#pragma once

#include <filesystem>
#include <vector>

#include "hostgen/common/ini_text.h"

namespace hostgen {

inline constexpr const char* kSolutionsIniFile = "Zjk.INI";

std::vector<IniSection> SolutionsIniSections();

// Writes Zjk.INI (code page 936) into the program folder.
void WriteSolutionsIni(const std::filesystem::path& root);

}  // namespace hostgen
