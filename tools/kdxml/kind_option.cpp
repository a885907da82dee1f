#include "kdxml/kind_option.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

namespace kdxml_host {

namespace {

constexpr const char* kKindRule = "--kind must be tender, bid or control-price";

// The kinds by the names --kind gives them.
struct NamedKind {
  std::string_view name;
  BidFormMode kind;
};
constexpr NamedKind kKinds[] = {
    {"tender", BidFormMode::Tender}, {"bid", BidFormMode::Bid}, {"control-price", BidFormMode::ControlPrice}};

}  // namespace

void AddKindOption(CLI::App& command, BidFormMode& kind) {
  auto name = std::make_shared<std::string>();
  command.add_option("--kind", *name, std::string(kKindRule) + " (default bid)");
  // Checked once the command's words are parsed, so that the message is the rule itself.
  command.parse_complete_callback([name, &kind] {
    if (name->empty()) return;
    const auto found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                    [&](const NamedKind& named) { return named.name == *name; });
    if (found == std::end(kKinds))
      throw CLI::ValidationError(std::string(kKindRule) + ", not “" + *name + "”");
    kind = found->kind;
  });
}

std::string_view KindName(BidFormMode kind) {
  for (const NamedKind& named : kKinds)
    if (named.kind == kind) return named.name;
  return "bid";
}

}  // namespace kdxml_host
