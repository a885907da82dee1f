// The conversion window "工程转换": its first tab lists the projects and project archives of a folder
// and upgrades the ticked ones in place; its second tab imports one project archive of the other host
// version into a folder of the user's choice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/archive.h"
#include "conversion/conversion_job.h"
#include "platform/forms/controls.h"
#include "platform/forms/grid.h"
#include "platform/forms/mem_table.h"

class TMainForm : public platform::forms::Form {
 public:
  TMainForm();

  platform::forms::PageControl& RzPageControl1;
  platform::forms::TabSheet& TabSheet1;  // "升级工程"
  platform::forms::TabSheet& TabSheet2;  // "V16导入到V17" / "V17导入到V16"
  platform::forms::MemTable& MemTableEh1;
  platform::forms::Grid& DBGridEh1;
  platform::forms::Edit& RzEdit3;
  platform::forms::Button& RzBitBtn6;        // "选择目录"
  platform::forms::CheckBox& RzCheckBox1;    // "全选"
  platform::forms::Button& RzBitBtn5;        // "升级工程"
  platform::forms::Button& RzBitBtn7;        // "关  闭"
  platform::forms::Edit& RzEdit1;            // the archive to import
  platform::forms::Button& RzBitBtn1;        // "选择V16文件" / "选择V17文件"
  platform::forms::Edit& RzEdit2;            // the folder that receives the import
  platform::forms::Button& RzBitBtn2;        // "更改存放路径"
  platform::forms::ProgressBar& RzProgressBar1;
  platform::forms::Label& Label1;
  platform::forms::Button& RzBitBtn3;        // "导入"
  platform::forms::Button& RzBitBtn4;        // "关闭"

  std::uint8_t TargetIsV17 = 0;   // 1: the host is V17 (imports V16 archives)
  std::string ProjectsFolder;     // the folder the first tab lists
  std::string QuantityRule;       // the rule last chosen in TFormGcl

  // Set by the opener: the host's current project (its row is ticked by the listing), the program
  // folder (quota libraries, GxZb.QnSys) and the archiver's settings.
  std::string CurrentProjectNo;
  std::string ProgramFolder;
  conversion::ArchiveSettings Archives;

  void FormShow();
  // Refills the list from folder F: project folders (with 000.gc) and archives of the host's version.
  void ListProjects(const std::string& folder);
  void RzCheckBox1Click();
  void RzBitBtn6Click();
  void RzBitBtn5Click();  // 升级工程
  void RzBitBtn3Click();  // 导入
  void RzBitBtn1Click();
  void RzBitBtn2Click();

 private:
  // The jobs' request as the window's fields give it, the rule asked in TFormGcl and the units'
  // progress on the window's bar.
  conversion::ConversionRequest RequestFromFields();
  void ShowRows(const std::vector<conversion::ListedProject>& rows);
  void ApplySelectAll();
};

// The conversion window while it is shown (not cleared afterwards).
extern TMainForm* MainForm;

// Opens the window modally as the electronic-bid window's button "工程版本转换" does: the projects
// folder listed and given as the import's target, the host version, the current project ticked; the
// archiver from the program folder (else PATH) with the settings of the environment.
void ShowConversionWindow(std::string_view user_files_dir, std::uint8_t host_is_v17,
                          std::string_view current_project, std::string_view program_folder);
