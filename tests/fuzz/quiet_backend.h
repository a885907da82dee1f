// The user interface of the fuzz targets: messages are expected for bad input and are not printed
// while fuzzing.
#pragma once

#include "platform/ui.h"

namespace fuzz {

class QuietBackend : public platform::ui::DefaultBackend {
 public:
  void Show(const platform::ui::Prompt&) override {}
  void ShowStatus(const platform::ui::StatusView&) override {}
};

}  // namespace fuzz
