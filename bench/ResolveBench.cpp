// Saturation alone over the sets of the Resolution Experiment's enumeration: every ordered
// choice of four distinct two-literal clauses over A, B and C (12 * 11 * 10 * 9 = 11,880 sets),
// built as the experiment builds them. Building and destroying the sets is left out of the
// time; nothing is written.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "ClauseList.h"

namespace tavrion::bench {
namespace {

constexpr int kSaturatedSets = 12 * 11 * 10 * 9;
constexpr int kRefutedSets = 216;

// The signs of A, B and C of the twelve two-literal clauses, in the experiment's order.
std::vector<std::array<int, 3>> Triples() {
  std::vector<std::array<int, 3>> triples;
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

// Every choice whose four clauses Add accepted, in the enumeration's order.
std::vector<MyClauseList> BuildSets(const std::vector<std::array<int, 3>>& triples) {
  std::vector<MyClauseList> sets;
  sets.reserve(kSaturatedSets);
  std::array<std::size_t, 4> choice{};
  for (choice[0] = 0; choice[0] < triples.size(); ++choice[0]) {
    for (choice[1] = 0; choice[1] < triples.size(); ++choice[1]) {
      for (choice[2] = 0; choice[2] < triples.size(); ++choice[2]) {
        for (choice[3] = 0; choice[3] < triples.size(); ++choice[3]) {
          MyClauseList set;
          bool all_accepted = true;
          for (const std::size_t t : choice) {
            const auto& s = triples[t];
            if (set.Add(std::make_unique<MyClause>(s[0], s[1], s[2], 0)) != kAccepted) {
              all_accepted = false;
              break;
            }
          }
          if (all_accepted) {
            sets.push_back(std::move(set));
          }
        }
      }
    }
  }
  return sets;
}

void BM_ResolveEnumeration(benchmark::State& state) {
  const auto triples = Triples();
  std::size_t saturated = 0;
  int refuted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<MyClauseList> sets = BuildSets(triples);
    saturated = sets.size();
    refuted = 0;
    state.ResumeTiming();
    for (MyClauseList& set : sets) {
      refuted += set.Resolve() ? 1 : 0;
    }
    state.PauseTiming();
    sets.clear();
    state.ResumeTiming();
  }
  if (saturated != kSaturatedSets || refuted != kRefutedSets) {
    state.SkipWithError("expected 11,880 saturated sets of which 216 are refuted");
  }
  state.counters["sets"] = static_cast<double>(saturated);
  state.counters["refuted"] = refuted;
  state.SetItemsProcessed(state.iterations() * kSaturatedSets);
}

BENCHMARK(BM_ResolveEnumeration)->Apply(Repeated)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavrion::bench
