// Saturation alone over the sets of the Resolution Experiment's enumeration: every ordered
// choice of four distinct two-literal clauses over A, B and C (12 * 11 * 10 * 9 = 11,880 sets),
// built as the experiment builds them. Building and destroying the sets is left out of the
// time, and nothing is written. The sets are built a batch at a time, so that saturation finds
// them in the cache as it does in the experiment, where each set is saturated right after it
// is built.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "ClauseList.h"

namespace tavrion::bench {
namespace {

constexpr std::size_t kSaturatedSets = std::size_t{12} * 11 * 10 * 9;
constexpr int kRefutedSets = 216;
constexpr std::size_t kBatch = 256;

using Signs = std::array<int, 3>;
using Choice = std::array<Signs, 4>;

// The signs of A, B and C of the twelve two-literal clauses, in the experiment's order.
std::vector<Signs> Triples() {
  std::vector<Signs> triples;
  for (int a = -1; a <= 1; ++a) {
    for (int b = -1; b <= 1; ++b) {
      for (int c = -1; c <= 1; ++c) {
        if (a * a + b * b + c * c == 2) {
          triples.push_back({a, b, c});
        }
      }
    }
  }
  return triples;
}

// Adds the clauses of a choice in order, as the experiment does; false when Add refuses one.
bool Fill(MyClauseList& set, const Choice& choice) {
  for (const Signs& s : choice) {
    if (set.Add(std::make_unique<MyClause>(s[0], s[1], s[2], 0)) != kAccepted) {
      return false;
    }
  }
  return true;
}

// Every choice whose four clauses Add accepts, in the enumeration's order.
std::vector<Choice> SaturatedChoices() {
  const std::vector<Signs> triples = Triples();
  std::vector<Choice> choices;
  for (const Signs& t1 : triples) {
    for (const Signs& t2 : triples) {
      for (const Signs& t3 : triples) {
        for (const Signs& t4 : triples) {
          const Choice choice = {t1, t2, t3, t4};
          MyClauseList set;
          if (Fill(set, choice)) {
            choices.push_back(choice);
          }
        }
      }
    }
  }
  return choices;
}

void BM_ResolveEnumeration(benchmark::State& state) {
  const std::vector<Choice> choices = SaturatedChoices();
  int refuted = 0;
  for (auto _ : state) {
    refuted = 0;
    for (std::size_t first = 0; first < choices.size(); first += kBatch) {
      state.PauseTiming();
      const std::size_t last = std::min(first + kBatch, choices.size());
      std::vector<MyClauseList> sets(last - first);
      for (std::size_t k = first; k < last; ++k) {
        Fill(sets[k - first], choices[k]);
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
