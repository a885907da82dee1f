// Packing a project folder into a host project archive with the real 7z, as the host packs its
// projects: .V15/.V16/.V17 archives hold the folder's content at their top, without a password; an
// archive of any other extension holds the project inside one top folder and is packed with the
// archive password (headers encrypted).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hostgen {

struct PackOptions {
  // Encrypts the archive (names included) with this password, fed to 7z on its input.
  std::optional<std::string> password;
  // Packs the folder itself (its name as the one top folder) instead of its content.
  bool as_top_folder = false;
  // An archive already at the target (also one put there while this one was packed) is replaced;
  // without, it is kept and the packing refused ("ARCHIVE exists; --overwrite replaces it").
  bool replace_existing = true;
};

// Packs folder into archive in 7z format: 7z writes into a folder "<archive>.part<pid>-XXXXXX" of this
// process beside it, and the archive is renamed over the target once
// whole (an old archive stays until then); throws HostgenError with
// 7z's complaint when packing fails or 7z is not found.
void PackFolder(const std::filesystem::path& folder, const std::filesystem::path& archive,
                const PackOptions& options);

// PackFolder as the host does it for the archive's name: .V15/.V16/.V17 (any case) without password
// at the top; other extensions as one top folder with `password` (required then).
void PackProjectArchive(const std::filesystem::path& folder, const std::filesystem::path& archive,
                        const std::optional<std::string>& password, bool replace_existing = true);

// The unit list an archive carries: when the project's 汇总库.DB (made when missing) has no table
// 项目_工程项目, it gets one holding the rows of the project tree 工程项目 of its 工程库.DB, each
// with 工程类型 = the 定额规则 of the unit folder named by its 工程号, empty for rows that name no
// unit (the root and the 单项工程). Throws platform::db::DbError when the tree cannot be read.
void AddUnitList(const std::filesystem::path& project_folder);

// The tables every unit database of a host's project holds, made empty where a unit of project_folder
// lacks them: the quantity table 算量表 and the fee tables its 000.GC names (the unit-price fee tables
// 单价_..., the professional ones 专业_... and 总价_工程总价汇总表). A project imported here and not
// priced by a host has none of them, and a conversion of its archive stops at the first one missing.
// Throws platform::db::DbError when a unit database cannot be written.
void AddHostUnitTables(const std::filesystem::path& project_folder);

// The quantity table 算量表 alone, made empty where a unit of project_folder lacks it: the table every
// unit of a host holds and that the import does not make. The host gives it to a project it takes over
// from an import, so that the project can be upgraded. Throws platform::db::DbError as above.
void AddQuantityTables(const std::filesystem::path& project_folder);
// The same for the named unit folders of project_folder only: a folder the import into an existing
// folder left there (a folder of the user's) is no unit of the project.
void AddQuantityTables(const std::filesystem::path& project_folder, const std::vector<std::string>& units);

// Packs an installed project as the host does: a copy of project_folder, given its unit list
// (AddUnitList) when it has none and the host's unit tables (AddHostUnitTables), packed into archive
// (PackProjectArchive). The project itself is not changed. Throws HostgenError when the folder holds
// no project or one whose import or recalculation did not end, or as the steps above do.
void PackInstalledProject(const std::filesystem::path& project_folder, const std::filesystem::path& archive,
                          const std::optional<std::string>& password, bool replace_existing = true);

}  // namespace hostgen
