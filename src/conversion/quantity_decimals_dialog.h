// The quantity-decimals dialog "工程量小数位": how an upgrade rounds quantities.
#pragma once

#include <memory>
#include <string>

#include "platform/forms/controls.h"

class TFormGcl : public platform::forms::Form {
 public:
  TFormGcl();

  platform::forms::Panel& Panel1;
  platform::forms::Label& Label1;
  platform::forms::RadioButton& RzRadioButton1;  // "国标   "
  platform::forms::RadioButton& RzRadioButton2;  // "3位小数"
  platform::forms::Button& RzBitBtn1;            // "确  定"
  platform::forms::Button& RzBitBtn2;            // "取  消"

  // "按国标规则", "保留3位小数", or empty until confirmed.
  std::string QuantityRule;

  void FormCreate();
  void RzBitBtn1Click();
  void RzBitBtn2Click();
};

// The dialog while it is shown (not cleared afterwards, as the host leaves it).
extern TFormGcl* FormGcl;
