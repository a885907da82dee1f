// The electronic-bid window: a small borderless pop-up of commands that the host opens at a point of its
// choice. Its visible commands import a tender or control-price file, browse an exchange file, pre-check
// a bid and close; a panel that the layout keeps hidden carries the export, filing, conversion and
// pricing-import commands. Every command closes the window when it is done, and so does any loss of
// activation.
//
// The long operations run on a request and an outcome of their own: the handlers build the request from
// the window's fields, call the import job (bidform/import_job.h) or the export job
// (export/export_job.h), and take back what the window shows or keeps of the outcome. The headless
// import creates the window without showing it.
//
// Texts are UTF-8. Folder texts are Windows or Linux path texts as the system builds them (resolved by
// platform::ResolvePath); `RootFolder` ends with a separator.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bidform/import_job.h"
#include "common/bid_form_mode.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/ui.h"

class TFormPbLz : public platform::forms::Form {
 public:
  // Builds the window with its components; texts empty, numbers and flags 0, no document.
  TFormPbLz();
  ~TFormPbLz() override;

  // ---- Fields -------------------------------------------------------------------------------------
  NameValueList ImportedUnits;   // per unit imported: full UnitDir path=工程名称
  std::string ArchiveToolDir;    // folder of the external archiver (= RootFolder)
  std::uint8_t NewStandard = 0;  // 1 = the new regional standard
  ::BidFormMode BidFormMode = ::BidFormMode::Tender;
  // The host's projects, RootFolder + "用户文件" (the settings' UserFilesDir is the host's own, given
  // by KdXml_RefreshVar, and may differ).
  std::string ProjectsFolder;
  std::string ProjectNo;           // the project to work on (folder name)
  std::int32_t FilingMode = 0;     // 1 = write a filing file (造价成果备案)
  bool host_is_v17 = false;        // the host is version V17
  bool ini_says_v16 = false;       // the host's settings file names version V16
  std::string RootFolder;          // the program folder, ending with a separator
  // What the last import the window ran did; empty until one ran.
  std::optional<bidform::ImportOutcome> LastImport;
  // ---- Components ---------------------------------------------------------------------------------
  int Left = 0;  // screen position of the window's edges, set by the creator before the show
  int Top = 0;
  platform::forms::Panel& Panel4;  // the visible commands
  platform::forms::Button& BitBtn4;
  platform::forms::Button& BitBtn9;
  platform::forms::Button& SpeedButton5;
  platform::forms::Button& SpeedButton3;
  platform::forms::Button& SpeedButton4;
  platform::forms::Button& BitBtn15;  // hidden
  platform::forms::Panel& Panel3;     // hidden, and never shown
  platform::forms::Panel& Panel1;     // 广西商务标(新标准)
  platform::forms::Label& Label1;
  platform::forms::Button& BitBtn1;
  platform::forms::Button& BitBtn2;
  platform::forms::Button& BitBtn3;
  platform::forms::Button& SpeedButton1;
  platform::forms::Button& SpeedButton2;
  platform::forms::Panel& Panel5;  // 广西商务标(旧标准)
  platform::forms::Label& Label2;
  platform::forms::Button& BitBtn10;
  platform::forms::Button& BitBtn11;
  platform::forms::Button& BitBtn12;
  platform::forms::Button& BitBtn13;
  platform::forms::Button& BitBtn14;
  platform::forms::Panel& Panel2;  // 造价成果备案
  platform::forms::Label& Label3;
  platform::forms::Button& BitBtn5;
  platform::forms::Button& BitBtn6;
  platform::forms::Button& BitBtn7;
  platform::forms::Button& BitBtn8;

  // The export's save dialog: default extension XML; filter entries 1 bid, 2 tender, 3 control price,
  // 4 filing.
  platform::ui::FileDialog SaveDialog1;

  // ---- Handlers -----------------------------------------------------------------------------------
  // Each show: ProjectNo from the host's current project, ImportedUnits emptied, ProjectsFolder from
  // RootFolder, SpeedButton2 disabled, FilingMode and NewStandard 0, ini_says_v16 from the 工程版本 of
  // RootFolder + "Init.ini" (true when it contains "V16"; a missing file gives false).
  void FormShow();
  // Empties ImportedUnits and gives the application handle back (0).
  void FormClose();
  // Any other window taking the activation closes this one (after the running command).
  void FormDeactivate();
  // The import and export buttons: set NewStandard and BidFormMode by the sender, run the import
  // (modes -1, -3) or the export, and close the window.
  void BitBtn1Click(const platform::forms::Component& sender);
  // The filing buttons: FilingMode 1, NewStandard 0, BidFormMode by the sender, then the export.
  void BitBtn5Click(const platform::forms::Component& sender);
  void SpeedButton1Click();  // project version conversion
  void SpeedButton2Click();  // pricing import
  void SpeedButton3Click();  // pre-check
  void SpeedButton4Click();  // close
  void SpeedButton5Click();  // browse

  // ---- The import ---------------------------------------------------------------------------------
  // The window road: the import job's window road on the window's settings, its outcome kept in
  // LastImport; ProjectNo becomes the number the project was made under, ImportedUnits the units
  // imported, and a tender import that imported units enables SpeedButton2 (the pricing import).
  void ImportTenderToProject();
  // The headless import of Zj_XmlTb: a control-price file into the given project folder (BidFormMode
  // ImportControlPrice), its outcome kept in LastImport and given back. Nothing escapes to the host.
  bidform::ImportOutcome ImportControlPriceHeadless(const std::string& exchange_file,
                                                    const std::string& project_folder);

 private:
  // The import job's request from the window's settings.
  bidform::ImportRequest ImportRequestOfWindow() const;
};

// The window while an export that created it runs; null otherwise.
extern TFormPbLz* FormPbLz;
