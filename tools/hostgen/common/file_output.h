// Whole-file output of the generator.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace hostgen {

// Writes bytes into a file, creating its folders first; throws std::runtime_error naming the file
// when that fails.
void WriteWholeFile(const std::filesystem::path& file, std::string_view bytes);

// Streams a file through the writer, creating its folders first; throws std::runtime_error naming the
// file when it cannot be opened or written.
void WriteStreamedFile(const std::filesystem::path& file, const std::function<void(std::ostream&)>& write);

// What the writer writes, as one text; the same bytes WriteStreamedFile would put in a file.
std::string StreamedText(const std::function<void(std::ostream&)>& write);

// Creates a folder with its parents; throws std::runtime_error when it does not exist afterwards.
void MakeFolder(const std::filesystem::path& folder);

}  // namespace hostgen
