/*
 * Settles the rule an upgrade rounds quantities by, from the request's chooser or else the preset.
 */
#include "conversion/conversion_error.h"
#include "conversion/conversion_job.h"
#include "conversion/job_texts.h"
#include "conversion/unit_upgrade.h"
#include "platform/shared_folders/paths.h"

namespace conversion {

std::optional<std::string> PickQuantityRule(const ConversionRequest& request, std::string_view preset) {
  std::optional<std::string> rule = request.choose_rule ? request.choose_rule(preset) : std::string(preset);
  // Without decimals to look up, QuantityDecimals::For would return 0 for every unit and
  // national-rule quantities would lose their decimals.
  if (rule && *rule == kNationalRule && !QuantityDecimals(request.program_folder).Available())
    throw ConversionError(platform::ShownPath(request.program_folder + "\\集成工具\\GxZb.QnSys") +
                          " 中没有 [工程量类型]，无法按国标规则确定工程量小数位，未做任何改动。");
  return rule;
}

}  // namespace conversion
