// The three commands whole, as the window runs them: the command table entry through
// RunCommand, every step writing its report into a temporary directory. The window repaints
// its label before each step; here the progress texts go nowhere.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "BenchSupport.h"
#include "Commands.h"
#include "TestSupport.h"

namespace tavrion::bench {
namespace {

void BM_Command(benchmark::State& state, std::string_view name) {
  const Command* command = FindCommand(name);
  if (command == nullptr) {
    state.SkipWithError("no such command");
    return;
  }
  const test_support::TempDir reports;
  const std::string directory = reports.String();
  const auto show = [](std::string_view /*text*/) {};
  for (auto _ : state) {
    const ReportStatus status = RunCommand(*command, directory, show);
    if (!status.Ok()) {
      state.SkipWithError(status.Message().c_str());
      break;
    }
  }
}

BENCHMARK_CAPTURE(BM_Command, independence1, "independence1")
    ->Apply(Repeated)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Command, independence2, "independence2")
    ->Apply(Repeated)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Command, resolution, "resolution")
    ->Apply(Repeated)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavrion::bench
