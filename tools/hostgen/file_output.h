// Whole-file output of the generator.
#pragma once

#include <filesystem>
#include <string_view>

namespace hostgen {

// Writes bytes into a file, creating its folders first; throws std::runtime_error naming the file
// when that fails.
void WriteWholeFile(const std::filesystem::path& file, std::string_view bytes);

// Creates a folder with its parents; throws std::runtime_error when it does not exist afterwards.
void MakeFolder(const std::filesystem::path& folder);

}  // namespace hostgen
