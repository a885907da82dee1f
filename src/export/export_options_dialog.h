// The options dialog of the export: whether the analysis tables (control price) or the measure items
// of cost 0 (bid) are left out of the file.
#pragma once

#include <string_view>

#include "platform/forms/controls.h"

namespace xml_export {

class TFormLoad : public platform::forms::Form {
 public:
  // The caption under which the button stores into the zero-measure choice; any other caption stores
  // into the analysis-table choice.
  static constexpr std::string_view kZeroMeasuresCaption = "选择导出费用方式";

  // `skip_analysis_tables` and `skip_zero_measures` are the export's choices the button stores into.
  TFormLoad(bool& skip_analysis_tables, bool& skip_zero_measures);

  // Stores the box into the choice its caption names, then closes the dialog. Closing the dialog by
  // its close box stores nothing.
  void SpeedButton1Click();

  platform::forms::Panel& Panel1;
  platform::forms::CheckBox& CheckBox1;
  platform::forms::Label& Label1;
  platform::forms::Button& SpeedButton1;

 private:
  bool& skip_analysis_tables_;
  bool& skip_zero_measures_;
};

// Shows the dialog of a control-price export (default caption, box cleared): the analysis-table
// choice as the user leaves it.
void AskSkipAnalysisTables(bool& skip_analysis_tables);
// Shows the dialog of a bid export (caption kZeroMeasuresCaption, box ticked): the zero-measure choice
// is 1 unless the user clears the box and confirms.
void AskSkipZeroMeasures(bool& skip_zero_measures);

}  // namespace xml_export
