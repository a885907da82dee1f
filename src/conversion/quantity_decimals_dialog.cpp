/*
 * Asks the user which rounding rule an upgrade applies to quantities and returns it as text. The
 * constructor lays out the controls and wires both buttons. Confirming stores the checked button's
 * rule before setting the modal result, and AskQuantityRuleInDialog reads that rule only after
 * kOk.
 */
#include "conversion/quantity_decimals_dialog.h"

#include "conversion/conversion_job.h"
#include "conversion/upgrade_context.h"

TFormGcl* FormGcl = nullptr;

TFormGcl::TFormGcl()
    : Form("TFormGcl"),
      Panel1(Add<platform::forms::Panel>("Panel1")),
      Label1(Add<platform::forms::Label>("Label1")),
      RzRadioButton1(Add<platform::forms::RadioButton>("RzRadioButton1")),
      RzRadioButton2(Add<platform::forms::RadioButton>("RzRadioButton2")),
      RzBitBtn1(Add<platform::forms::Button>("RzBitBtn1")),
      RzBitBtn2(Add<platform::forms::Button>("RzBitBtn2")) {
  caption = "工程量小数位";
  width = 256;
  height = 147;
  font = {"宋体", 15};
  Label1.caption = "请选择升级后的工程量小数位！";
  RzRadioButton1.caption = "国标   ";
  RzRadioButton2.caption = "3位小数";
  RzRadioButton1.checked = true;
  RzBitBtn1.caption = "确  定";
  RzBitBtn2.caption = "取  消";
  for (platform::forms::Component* child :
       std::initializer_list<platform::forms::Component*>{&Label1, &RzRadioButton1, &RzRadioButton2, &RzBitBtn1,
                                                          &RzBitBtn2})
    child->parent = &Panel1;
  RzBitBtn1.on_click = [this] { RzBitBtn1Click(); };
  RzBitBtn2.on_click = [this] { RzBitBtn2Click(); };
  FormCreate();
}

void TFormGcl::FormCreate() { QuantityRule.clear(); }

void TFormGcl::RzBitBtn1Click() {
  // With neither button checked the rule stays empty, and RoundQuantity returns quantities
  // unrounded for an empty rule.
  if (RzRadioButton1.checked) QuantityRule = conversion::kNationalRule;
  if (RzRadioButton2.checked) QuantityRule = conversion::kThreeDecimalsRule;
  SetModalResult(platform::forms::ModalResult::kOk);
}

void TFormGcl::RzBitBtn2Click() { SetModalResult(platform::forms::ModalResult::kCancel); }

namespace conversion {

std::optional<std::string> AskQuantityRuleInDialog(std::string_view preset) {
  TFormGcl dialog;
  FormGcl = &dialog;
  dialog.RzRadioButton1.checked = preset == kNationalRule;
  // Replaces the constructor's default: a preset other than kNationalRule, even an empty one,
  // selects three decimals, so exactly one button starts checked.
  dialog.RzRadioButton2.checked = !dialog.RzRadioButton1.checked;
  // Cancelling gives nullopt rather than an empty rule, and PickQuantityRule passes it on
  // unchecked.
  if (dialog.ShowModal() != platform::forms::ModalResult::kOk) return std::nullopt;
  return dialog.QuantityRule;
}

}  // namespace conversion
