// Sample filing files of the national standard (root ConstructionProject, English names), written
// from the catalog through the same streaming builder as the regional samples.
//
// The default file is small and holds every case the national loader has to handle: base64
// identifiers, the option and party blocks, sections nested in sections, unit features with a field
// left out, grouped fee summaries, resources with their composition, bills with nested divisions and
// every kind of detail line, measures of which some move to the lump-sum measures, all five kinds of
// other items, statutory fees and tax, and resources and evaluation materials at unit and project
// level. The options grow it to benchmark size; the file is streamed, so size costs time only.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "hostgen/samples/sample_xml.h"

namespace hostgen {

struct NationalSampleOptions {
  int units = 3;           // UnitWorks in the file, two per first-level SectionalWorks
  int items_per_unit = 6;  // WorkElement of DivisionalAndElementalWorks per unit
  int quotas_per_item = 2;
  // Attribute changes as for the regional samples (element and attribute by their national names).
  std::vector<AttributeRule> attribute_rules;
};

// The texts that the file carries base64-encoded from code page 936 in SystemInfo.
inline constexpr const char* kNationalSoftwareId = "造价演示软件 V17.3.0";
inline constexpr const char* kNationalMachineId = "演示机 CPU:X86-64 DISK:0001";

void WriteNationalSample(std::ostream& out, const NationalSampleOptions& options);
std::string NationalSampleText(const NationalSampleOptions& options);
// Writes the file, creating its folder; throws std::runtime_error when it cannot be written.
void WriteNationalSampleFile(const std::filesystem::path& file, const NationalSampleOptions& options);

}  // namespace hostgen
