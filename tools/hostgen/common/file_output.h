// Whole-file output of the generator.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace hostgen {

// Writes bytes into a file, creating its folders first. The file is replaced whole: the bytes go to a
// temporary file beside it that is renamed over it, so a failure leaves the older file as it was.
// Throws HostgenError naming the file and the operating system's reason when that fails.
void WriteWholeFile(const std::filesystem::path& file, std::string_view bytes);

// Streams a file through the writer, creating its folders first, and replaces it whole as
// WriteWholeFile does; throws HostgenError naming the file and the reason when it cannot be written.
void WriteStreamedFile(const std::filesystem::path& file, const std::function<void(std::ostream&)>& write);

// What the writer writes, as one text; the same bytes WriteStreamedFile would put in a file.
std::string StreamedText(const std::function<void(std::ostream&)>& write);

// Creates a folder with its parents; throws HostgenError naming it (and the reason) when it does not
// exist afterwards.
void MakeFolder(const std::filesystem::path& folder);

}  // namespace hostgen
