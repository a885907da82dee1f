// Formula evaluation against the length of the text: sums and products of many terms, worked by the
// arithmetic pass directly (the evaluation itself refuses texts over kFormulaLimit). The time per byte
// must stay flat as the text grows.
#include <benchmark/benchmark.h>

#include <string>

#include "common/expr.h"

namespace {

std::string Terms(size_t length) {
  std::string text;
  for (int i = 0; text.size() < length; ++i) text += i % 3 == 0 ? "1.5*2-" : i % 3 == 1 ? "3/4+" : "-2+";
  return text + "1";
}

void ReduceArithmetic(benchmark::State& state) {
  const std::string formula = Terms(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::string text = formula;
    benchmark::DoNotOptimize(ExprReduceArithmetic(text));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(formula.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(ReduceArithmetic)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Complexity();

void EvaluateLongestFormula(benchmark::State& state) {
  const std::string formula = Terms(kFormulaLimit - 8);
  std::string result;
  std::string message;
  for (auto _ : state) benchmark::DoNotOptimize(ExprEvaluate(formula, result, false, message));
}
BENCHMARK(EvaluateLongestFormula);

}  // namespace
