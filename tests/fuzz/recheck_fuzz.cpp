// Feeds bytes to the export's readers of what it wrote or what the host stored. The first byte
// chooses: even, the rest is a written bid file re-checked by PrecheckBidFile; odd, the rest is the
// workbook blob of every sheet row of a tiny project (the project's notes sheet, the units'
// overview-and-features sheets) read by CheckPreparationNotes, WriteProjectOtherInfo and
// RefreshProjectFeatures. None may crash, hang or trip a sanitizer; a failure is a message (an
// exception the export job shows, or a reason for an unreadable file), never a working file left in
// the project, and the notes written into a document must read back from its saved text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/bid_form_mode.h"
#include "common/ini.h"
#include "export/preparation_notes.h"
#include "export/project_export.h"
#include "export/project_features.h"
#include "export/project_other_info.h"
#include "checks/recheck/precheck_bid_file.h"
#include "fuzz_host.h"
#include "hostgen/install/host_install.h"
#include "hostgen/install/notes_sheet.h"
#include "hostgen/recalc/unit_sheets.h"
#include "platform/db/connection.h"
#include "platform/ui.h"
#include "platform/xml.h"
#include "unitdata/unit_data.h"

namespace {

namespace fs = std::filesystem;

// The units of the tiny project: a building unit and a 2014 road unit, whose sheet is read under two
// row names.
struct SheetUnit {
  const char* number;
  const char* kind;
};
constexpr SheetUnit kUnits[] = {{"11", "建筑2013"}, {"12", "市政2014"}};

void WriteSheetRows(const fs::path& work_db, const std::vector<std::string>& names, const std::string& blob) {
  platform::db::Connection db;
  db.open(work_db.string());
  db.exec("CREATE TABLE 编制表 (Sort REAL, 名称 TEXT(50), 过滤 TEXT(10), 文件 BLOB, 备注 TEXT(100))");
  int sort = 0;
  for (const std::string& name : names)
    db.execute("INSERT INTO 编制表 (Sort, 名称, 文件) VALUES (?, ?, ?)", {++sort, name, platform::db::Blob{blob}});
}

// The demo installation with a project folder P: its summary database holds the project tree, its
// work database the notes sheet, each unit's work database its overview-and-features sheet.
struct Scratch {
  fs::path root;
  fs::path project;
  fs::path written;
  std::vector<fs::path> work_dbs;
  std::set<fs::path> files;  // every file of the program folder after setting up
  fuzzing::QuietBackend backend;
  platform::ui::BackendScope scope{backend};

  Scratch() {
    root = fs::temp_directory_path() / ("kdxml-fuzz-recheck-" + std::to_string(getpid()));
    fs::remove_all(root);
    hostgen::WriteHostInstallation(root);
    project = root / "用户文件" / "P";
    fs::create_directories(project);
    written = root / "written.gxtb";
    {
      platform::db::Connection db;
      db.open((project / "汇总库.DB").string());
      db.exec("CREATE TABLE 项目_工程项目 (Sort REAL, 工程号 TEXT, 工程名称 TEXT, 工程类型 TEXT)");
      db.exec("INSERT INTO 项目_工程项目 VALUES (1, '', '项目', '')");
      int sort = 1;
      for (const SheetUnit& unit : kUnits)
        db.execute("INSERT INTO 项目_工程项目 VALUES (?, ?, ?, ?)",
                   {++sort, std::string(unit.number), "单位" + std::string(unit.number), std::string(unit.kind)});
    }
    work_dbs.push_back(project / "工程库.DB");
    WriteSheetRows(work_dbs.back(), {"编制说明"}, hostgen::NotesSheetBlob());
    for (const SheetUnit& unit : kUnits) {
      const fs::path unit_dir = project / unit.number;
      fs::create_directories(unit_dir);
      const xml_export::FeatureSheetKind* kind = xml_export::FeatureSheetKindOf(unit.kind);
      work_dbs.push_back(unit_dir / "工程库.DB");
      WriteSheetRows(work_dbs.back(), {std::string(kind->row_name), std::string(kind->sheet_name)},
                     hostgen::UnitSheetBlob(unit.kind, (unit_dir / "000.GC").string()));
      // Sections that the refresh replaces, or keeps when the sheet cannot be read.
      IniWriteString((unit_dir / "000.GC").string(), "工程概况", "旧", "1");
      IniWriteString((unit_dir / "000.GC").string(), "工程特征", "旧", "2");
    }
    std::ofstream(written) << "";
    for (const auto& entry : fs::recursive_directory_iterator(root)) files.insert(entry.path());
  }
  ~Scratch() { fs::remove_all(root); }

  std::unique_ptr<xml_export::ProjectExport> Export() const {
    auto job = std::make_unique<xml_export::ProjectExport>();
    job->job = xml_export::MakeExportContext(root.string() + "/", BidFormMode::Bid);
    job->project_dir = project.string();
    job->project_db.open((project / "汇总库.DB").string(), platform::db::OpenMode::kReadOnly);
    job->today = "2020-01-02";
    return job;
  }

  // The program folder holds what it held after setting up: no working file was left anywhere.
  void CheckNoFileLeft() const {
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (!files.contains(entry.path())) std::abort();
  }
};

void RecheckWrittenFile(const Scratch& scratch, std::string_view bytes) {
  {
    std::ofstream out(scratch.written, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string error;
  const std::optional<std::string> report = checks::recheck::PrecheckBidFile(scratch.written.string(), &error);
  // A file that cannot be read says why.
  if (!report && error.empty()) std::abort();
}

void ReadSheetBlobs(const Scratch& scratch, std::string_view bytes) {
  const platform::db::Value blob(platform::db::Blob{std::string(bytes)});
  for (const fs::path& work_db : scratch.work_dbs) {
    platform::db::Connection db;
    db.open(work_db.string());
    db.execute("UPDATE 编制表 SET 文件 = ?", {blob});
  }
  const auto project = scratch.Export();
  xml_export::CheckPreparationNotes(*project);

  platform::xml::Document document = platform::xml::Document::New();
  platform::xml::Node element = document.SetRoot("项目其他信息");
  xml_export::WriteProjectOtherInfo(*project, element);
  // The notes the export writes must be well-formed in the file it saves.
  platform::xml::Document saved;
  if (!saved.LoadBytes(document.SaveToString())) std::abort();

  xml_export::RefreshProjectFeatures(*project);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    if (data[0] % 2 == 0) {
      RecheckWrittenFile(scratch, bytes);
    } else {
      ReadSheetBlobs(scratch, bytes);
    }
  } catch (const std::exception& error) {
    // The export job shows the message of any exception and stops: it must say something.
    if (std::string_view(error.what()).empty()) std::abort();
  }
  scratch.CheckNoFileLeft();
  return 0;
}
