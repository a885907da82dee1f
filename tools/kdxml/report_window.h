// The result window of the checks on the command line: its report is printed, after the window's caption
// when the report was shown with one of its own, and the window closed, as a person would read it and
// press "关     闭".
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/ui_batch.h"

namespace kdxml_host {

class ReportPrinter : public platform::ui::BatchBackend {
 public:
  // Messages and status lines, and the reports, go to `out`.
  explicit ReportPrinter(std::ostream& out) : BatchBackend({}, out), out_(&out) {}

  platform::ui::Reply Ask(const platform::ui::Prompt& prompt) override;
  // The reports of the result windows shown, in order, each as printed (its own caption, if any, on
  // the first line).
  const std::vector<std::string>& reports() const { return reports_; }

 private:
  std::ostream* out_;
  std::vector<std::string> reports_;
};

}  // namespace kdxml_host
