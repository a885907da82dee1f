// The compliance-check window "项目工程符合性检查": the project checks run before a tender export and the
// five-point tender/bid pre-check (招投标文件五统一预检) run after a bid export.
//
// No command shows the window. The project checks are class-level (static) operations that need no
// instance; the pre-check needs one for its scratch store (FDZtb), the document being loaded and its
// flag, and the caller makes a fresh window for each run.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/db/connection.h"
#include "platform/forms/controls.h"
#include "platform/xml.h"

class TFormCheck : public platform::forms::Form {
 public:
  TFormCheck();
  ~TFormCheck() override;

  // ---- Components (the rest of the layout is in the constructor's table) ----
  platform::forms::Panel& Panel1;
  platform::forms::Panel& Panel4;
  platform::forms::Label& lbl1;
  platform::forms::CheckListBox& CheckListBox1;
  platform::forms::CheckBox& chk1;
  platform::forms::Memo& RMemo;
  platform::forms::Edit& EdtZbf;
  platform::forms::Edit& EdtTKbf;
  platform::forms::Button& btZbf;
  platform::forms::Button& btTKbf;
  platform::forms::Button& spdGSC;
  platform::forms::Button& btCheck;
  platform::forms::Button& btClose;

  // ---- Handlers ----
  // Unticks chk1, clears RMemo, ticks every check-list item but the last, empties both file edits.
  void FormShow();
  // Ticks every item when chk1 is ticked, else unticks every item.
  void chk1Click();
  // File-open dialogs for the tender and the bid file; OK puts the trimmed path into the edit.
  void btZbfClick();
  void btTKbfClick();
  // The check buttons do nothing.
  void btCheckClick() {}
  // 格式验证: starts the format validator (StartFormatValidator) and goes on at once; a validator that
  // is missing or cannot be started is not reported.
  void spdGSCClick();
  void btCloseClick() { Close(); }

  // ---- The five-point pre-check's state ----
  // The private in-memory scratch store of one run: tables zbf, tbf, Tmp_XmInfo, Tmp_ClZb, Tmp_ClTb.
  platform::db::Connection FDZtb;
  // The document of a file loaded whole, held only while ImportTenderFile takes its rows out.
  std::unique_ptr<platform::xml::Document> XmlDoc;
  // 1: the four material lists are neither loaded nor compared (RunTenderBidPrecheck sets it).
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
  struct UnitNotWellFormed {};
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

  // Runs the pre-check of a bid against its tender: fresh tables, the tender then the bid loaded, the
  // comparisons joined into `report` (empty when nothing differs). Returns whether it ran to its end;
  // on a failure (a file that cannot be loaded, a store that cannot be made) the reason has been shown
  // to the user and `report` is empty.
  bool RunTenderBidPrecheck(std::string_view tender_file, std::string_view bid_file, std::string& report);

  // The name of a fee standard of the unit being loaded ("" when the unit has no such ID).
  std::string FeeStandardName(std::string_view fee_standard_id) const;
};

// The window while one lives (the pre-check run of an export), else null.
extern TFormCheck* FormCheck;

// The file of the format validator: "xmltest.exe" in the host's program folder (HostExeFolder), the
// name matched without regard to case.
std::string FormatValidatorPath();

// Starts the format validator with no arguments and does not wait for it. True when it was started;
// false, with nothing shown, when it is missing or cannot be executed.
bool StartFormatValidator();
