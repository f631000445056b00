// Settings shared by every benchmark of tavrion_bench.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

namespace tavrion::bench {

// Each benchmark runs this many times; the summary compares the medians with the targets.
inline constexpr int kRepetitions = 12;

// Repetitions with only their statistics shown, wall-clock time (what a person waits for).
inline void Repeated(benchmark::internal::Benchmark* benchmark) {
  benchmark->Repetitions(kRepetitions)->DisplayAggregatesOnly(true)->UseRealTime();
}

// A speed-up that the summary prints beside its target: how many times the median of `Slower`
// exceeds that of `Faster`, both measured in the same run. A benchmark file adds its own with
//   const bool kRatio = AddRatioTarget({"what", "BM_Slow", "BM_Fast", 100.0});
struct RatioTarget {
  const char* What;
  const char* Slower;
  const char* Faster;
  double AtLeast;
};

inline std::vector<RatioTarget>& RatioTargets() {
  static std::vector<RatioTarget> targets;
  return targets;
}

inline bool AddRatioTarget(const RatioTarget& target) {
  RatioTargets().push_back(target);
  return true;
}

}  // namespace tavrion::bench
