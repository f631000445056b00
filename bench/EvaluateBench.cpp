// The formula engine on the axioms L2, L8 and L9, all 27 rows per iteration, beside the
// parse-once reference on the same texts and tables. The engine's benchmark also counts the
// heap allocations per Evaluate call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "BenchSupport.h"
#include "Formula.h"
#include "ReferenceEvaluator.h"
#include "Texts.h"

namespace tavrion::bench {
namespace {

constexpr int kRows = 27;

// Both evaluators run under the tables the program starts with; the command benchmarks leave
// others behind.
void LoadStartTables() {
  ImpTable = kStartImpTable;
  NegTable = kStartNegTable;
}

// A reference that disagrees with the engine would make the comparison meaningless.
bool ReferenceAgrees(const MyFormula& formula, const ReferenceFormula& reference) {
  for (int row = 0; row < kRows; ++row) {
    const int a = row / 9;
    const int b = row / 3 % 3;
    const int c = row % 3;
    if (formula.Evaluate(a, b, c) != reference.Evaluate(a, b, c)) {
      return false;
    }
  }
  return true;
}

// A zero count means something only if the counter sees allocations at all.
bool CounterCounts() {
  const std::size_t before = AllocationCount();
  auto probe = std::make_unique<int>(0);
  benchmark::DoNotOptimize(probe.get());
  return AllocationCount() > before;
}

void BM_Evaluate(benchmark::State& state, int axiom) {
  if (!CounterCounts()) {
    state.SkipWithError("the allocation counter does not see operator new");
    return;
  }
  LoadStartTables();
  const MyFormula formula(Axiom(axiom));
  const std::size_t before = AllocationCount();
  for (auto _ : state) {
    for (int a = 0; a <= 2; ++a) {
      for (int b = 0; b <= 2; ++b) {
        for (int c = 0; c <= 2; ++c) {
          benchmark::DoNotOptimize(formula.Evaluate(a, b, c));
        }
      }
    }
  }
  const std::size_t allocations = AllocationCount() - before;
  const auto calls = static_cast<double>(state.iterations() * kRows);
  state.counters["allocs_per_eval"] = static_cast<double>(allocations) / calls;
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_EvaluateReference(benchmark::State& state, int axiom) {
  LoadStartTables();
  const ReferenceFormula reference(Axiom(axiom));
  if (!ReferenceAgrees(MyFormula(Axiom(axiom)), reference)) {
    state.SkipWithError("the reference evaluator disagrees with the engine");
    return;
  }
  for (auto _ : state) {
    for (int a = 0; a <= 2; ++a) {
      for (int b = 0; b <= 2; ++b) {
        for (int c = 0; c <= 2; ++c) {
          benchmark::DoNotOptimize(reference.Evaluate(a, b, c));
        }
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The allocation target is zero in every repetition, so the summary reads the largest.
void WithMaximum(benchmark::internal::Benchmark* benchmark) {
  Repeated(benchmark);
  benchmark->ComputeStatistics("max", [](const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
  });
}

BENCHMARK_CAPTURE(BM_Evaluate, L2, 2)->Apply(WithMaximum);
BENCHMARK_CAPTURE(BM_EvaluateReference, L2, 2)->Apply(Repeated);
BENCHMARK_CAPTURE(BM_Evaluate, L8, 8)->Apply(WithMaximum);
BENCHMARK_CAPTURE(BM_EvaluateReference, L8, 8)->Apply(Repeated);
BENCHMARK_CAPTURE(BM_Evaluate, L9, 9)->Apply(WithMaximum);
BENCHMARK_CAPTURE(BM_EvaluateReference, L9, 9)->Apply(Repeated);

}  // namespace
}  // namespace tavrion::bench
