#include "kdxml/kind_option.h"

#include <map>
#include <string>

namespace kdxml_host {

void AddKindOption(CLI::App& command, BidFormMode& kind) {
  const std::map<std::string, BidFormMode> kinds = {{"tender", BidFormMode::Tender},
                                                    {"bid", BidFormMode::Bid},
                                                    {"control-price", BidFormMode::ControlPrice}};
  command.add_option("--kind", kind, "tender, bid (default) or control-price")
      ->transform(CLI::CheckedTransformer(kinds));
}

}  // namespace kdxml_host
