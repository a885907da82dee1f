// The five-point pre-check (招投标文件五统一预检) of a bid or control-price file against its tender file,
// run after a bid export and by the command line: both files loaded into a private in-memory scratch
// store, then their project facts, items, other items, day work, rates and (when loaded) materials
// compared.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/db/connection.h"
#include "platform/xml.h"

namespace checks {

struct FivePointRequest {
  std::string tender_file;
  std::string bid_file;
};

struct FivePointOutcome {
  // False when the run could not end: a file could not be loaded, the store could not be made or a
  // comparison failed; `error` is the reason as it was shown to the user, and the report is empty.
  bool ran = false;
  std::string error;
  // The finding lines; blank when nothing differs.
  std::string report;
  bool HasFindings() const;
};

// One run on a fresh scratch store.
FivePointOutcome RunFivePoint(const FivePointRequest& request);

// What stops a run, its text the reason the user is shown.
class FivePointError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A 单项工程 of a file read unit by unit that is not well-formed: the file is loaded whole instead.
class UnitNotWellFormed : public std::runtime_error {
 public:
  UnitNotWellFormed() : std::runtime_error("单项工程的格式不正确") {}
};

// A run's scratch store, the file being loaded, and the loaders and comparisons over them.
class FivePointRun {
 public:
  FivePointRun() = default;
  ~FivePointRun();
  FivePointRun(const FivePointRun&) = delete;
  FivePointRun& operator=(const FivePointRun&) = delete;

  // ---- State ----
  // The private in-memory scratch store of one run: tables zbf, tbf, Tmp_XmInfo, Tmp_ClZb, Tmp_ClTb.
  platform::db::Connection FDZtb;
  // The document of a file loaded whole, held only while ImportTenderFile takes its rows out.
  std::unique_ptr<platform::xml::Document> XmlDoc;
  // 1: the four material lists are neither loaded nor compared (Run sets it).
  int SkipEvaluationMaterials = 0;
  // 取费标准ID -> 取费标准名称 of the unit being loaded (a later ID wins; a miss gives "").
  std::unordered_map<std::string, std::string> FeeStandardNames;

  // ---- Scratch store and loaders ----
  // Makes FDZtb a fresh in-memory database holding the five tables, empty. False after "建表错误"
  // when a table cannot be made.
  bool CreateScratchTables();

  // Loads one exchange file under its tag ("zbf" tender, "tbf" bid): project facts, fee standards,
  // the five sections of every unit and, while SkipEvaluationMaterials is 0, the material lists, in
  // one transaction. False with the reason in `error` (naming the file) when the file cannot be read
  // or parsed or has no 建设项目; nothing of it is kept then.
  bool ImportTenderFile(std::string_view file_name, std::string_view tag, std::string* error = nullptr);
  // The element children of a 单项工程 (the `index`-th child of 建设项目), each given to `load` in turn;
  // false when one is not well-formed.
  using UnitsOf = std::function<bool(std::size_t index, platform::xml::Node single,
                                     const std::function<void(platform::xml::Node)>& load)>;
  // The rows of a project in one transaction; the reason, naming the file, when they cannot be loaded
  // (nothing of them is kept then). Throws UnitNotWellFormed, having kept nothing, when `units_of` fails.
  std::optional<std::string> LoadProjectRows(platform::xml::Node project, const UnitsOf& units_of,
                                             std::string_view file_name, std::string_view tag);

  // The section loaders: each appends the comparison rows of one section of one unit to the tag's
  // table. A null section element appends nothing.
  void ImportFeeSummary(platform::xml::Node section, std::string_view unit_name, std::string_view tag);
  // Items of the element and of the divisions nested in it, at any depth; `counter` numbers them.
  void ImportBoqItems(platform::xml::Node element, std::string_view unit_name, std::string_view tag,
                      int& counter);
  void ImportMeasures(platform::xml::Node section, std::string_view unit_name, std::string_view tag);
  void ImportOtherItems(platform::xml::Node section, std::string_view unit_name, std::string_view tag);
  // The row of the element and of every element below it, under the group label.
  void ImportOtherItemTree(std::string_view fee_standard_id, std::string_view label, std::string_view tag,
                           std::string_view unit_name, platform::xml::Node element);
  void ImportDayWork(platform::xml::Node section, std::string_view unit_name, std::string_view tag);
  void ImportMaterialList(platform::xml::Node list, std::string_view unit_name, std::string_view table,
                          std::string_view label);

  // ---- Comparisons (over the loaded tables; each returns its report, "" when nothing differs) ----
  std::string CompareTenderBidItems();
  std::string CompareProjectInfo();
  std::string CompareMaterials();

  // The whole run: fresh tables, the tender then the bid loaded, the comparisons joined into the
  // outcome's report (empty when nothing differs). A failure (a file that cannot be loaded, a store
  // that cannot be made, a comparison that fails) is shown to the user and named in the outcome.
  FivePointOutcome Run(const FivePointRequest& request);

  // The name of a fee standard of the unit being loaded ("" when the unit has no such ID).
  std::string FeeStandardName(std::string_view fee_standard_id) const;

 private:
  // The steps of Run; each throws FivePointError with the text to show.
  void MakeStore();
  void LoadFile(std::string_view file_name, std::string_view tag);
  std::string CompareLoaded();
};

}  // namespace checks
