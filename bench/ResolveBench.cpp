// Saturation alone over the sets of the Resolution Experiment's enumeration: every ordered
// choice of four distinct two-literal clauses over A, B and C (12 * 11 * 10 * 9 = 11,880 sets),
// built as the experiment builds them. Building and destroying the sets is left out of the
// time, and nothing is written. The sets are built a batch at a time, so that saturation finds
// them in the cache as it does in the experiment, where each set is saturated right after it
// is built.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "BenchSupport.h"
#include "ClauseList.h"
#include "TwoLiteralClauses.h"

namespace tavrion::bench {
namespace {

constexpr std::size_t kSaturatedSets = std::size_t{12} * 11 * 10 * 9;
constexpr int kRefutedSets = 216;
constexpr std::size_t kBatch = 256;

// Every choice whose four clauses Add accepts, in the enumeration's order.
std::vector<TripleChoice> SaturatedChoices() {
  std::vector<TripleChoice> choices;
  TripleChoice choice{};
  do {
    MyClauseList set;
    if (AddChoice(set, choice)) {
      choices.push_back(choice);
    }
  } while (NextChoice(choice));
  return choices;
}

void BM_ResolveEnumeration(benchmark::State& state) {
  const std::vector<TripleChoice> choices = SaturatedChoices();
  int refuted = 0;
  for (auto _ : state) {
    refuted = 0;
    for (std::size_t first = 0; first < choices.size(); first += kBatch) {
      state.PauseTiming();
      const std::size_t last = std::min(first + kBatch, choices.size());
      std::vector<MyClauseList> sets(last - first);
      for (std::size_t k = first; k < last; ++k) {
        AddChoice(sets[k - first], choices[k]);
      }
      state.ResumeTiming();
      for (MyClauseList& set : sets) {
        refuted += set.Resolve() ? 1 : 0;
      }
      state.PauseTiming();
      sets.clear();
      state.ResumeTiming();
    }
  }
  if (choices.size() != kSaturatedSets || refuted != kRefutedSets) {
    state.SkipWithError("expected 11,880 saturated sets of which 216 are refuted");
  }
  state.counters["sets"] = static_cast<double>(choices.size());
  state.counters["refuted"] = refuted;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSaturatedSets));
}

BENCHMARK(BM_ResolveEnumeration)->Apply(Repeated)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavrion::bench
