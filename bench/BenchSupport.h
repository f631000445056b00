// Settings shared by every benchmark of tavrion_bench.
#pragma once

#include <benchmark/benchmark.h>

namespace tavrion::bench {

// Each benchmark runs this many times; the summary compares the medians with the targets.
inline constexpr int kRepetitions = 12;

// Repetitions with only their statistics shown, wall-clock time (what a person waits for).
inline void Repeated(benchmark::internal::Benchmark* benchmark) {
  benchmark->Repetitions(kRepetitions)->DisplayAggregatesOnly(true)->UseRealTime();
}

}  // namespace tavrion::bench
