#include "kdxml/kind_option.h"

#include <map>
#include <memory>
#include <string>

namespace kdxml_host {

namespace {

constexpr const char* kKindRule = "--kind must be tender, bid or control-price";

}  // namespace

void AddKindOption(CLI::App& command, BidFormMode& kind) {
  auto name = std::make_shared<std::string>();
  command.add_option("--kind", *name, std::string(kKindRule) + " (default bid)");
  // Checked once the command's words are parsed, so that the message is the rule itself.
  command.parse_complete_callback([name, &kind] {
    if (name->empty()) return;
    static const std::map<std::string, BidFormMode> kinds = {
        {"tender", BidFormMode::Tender}, {"bid", BidFormMode::Bid}, {"control-price", BidFormMode::ControlPrice}};
    const auto found = kinds.find(*name);
    if (found == kinds.end()) throw CLI::ValidationError(std::string(kKindRule) + ", not “" + *name + "”");
    kind = found->second;
  });
}

std::string_view KindName(BidFormMode kind) {
  switch (kind) {
    case BidFormMode::Tender:
      return "tender";
    case BidFormMode::ControlPrice:
      return "control-price";
    default:
      return "bid";
  }
}

}  // namespace kdxml_host
