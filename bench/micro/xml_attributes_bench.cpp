// Reading the columns of one wide element (a bill item of the exchange file has two dozen attributes,
// every one a column): by name, walking the element's attribute list once per column
// (Node::Attribute), against one walk of the list matched to the names known in advance
// (AttributeSelection). The argument is the number of attributes, all of them read.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/xml.h"

namespace {

namespace xml = platform::xml;

// A document of one element with `count` attributes named like an item's columns, and the names.
struct WideElement {
  xml::Document document;
  std::vector<std::string> names;

  explicit WideElement(int count) {
    std::string text = "<清单项目";
    for (int i = 0; i < count; ++i) {
      names.push_back("综合单价" + std::to_string(i));
      text += " " + names.back() + "=\"" + std::to_string(i * 37) + ".25\"";
    }
    text += "/>";
    document.LoadBytes(text);
  }
};

void ColumnsByName(benchmark::State& state) {
  const WideElement wide(static_cast<int>(state.range(0)));
  const xml::Node element = wide.document.Root();
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (const std::string& name : wide.names) bytes += element.AttributeValue(name).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ColumnsByName)->Arg(8)->Arg(24)->Arg(48);

void ColumnsInOneWalk(benchmark::State& state) {
  const WideElement wide(static_cast<int>(state.range(0)));
  const xml::Node element = wide.document.Root();
  xml::AttributeSelection selection;
  for (const std::string& name : wide.names) selection.Add(name);
  for (auto _ : state) {
    selection.Read(element);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < selection.size(); ++i) bytes += std::string_view(selection.Find(i)).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ColumnsInOneWalk)->Arg(8)->Arg(24)->Arg(48);

}  // namespace
