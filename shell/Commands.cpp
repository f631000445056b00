#include "Commands.h"

#include <array>

#include "Logicexperiment1.h"
#include "Resolutionexperiment1.h"

namespace tavrion {

namespace {

template <int Step>
ReportStatus Independence1(const std::string& directory) {
  return RunIndependenceExperiment1(Step, directory);
}

template <int Step>
ReportStatus Independence2(const std::string& directory) {
  return RunIndependenceExperiment2(Step, directory);
}

ReportStatus Resolution(const std::string& directory) {
  return RunResolutionExperiment(directory);
}

constexpr std::array<CommandStep, 3> kIndependence1Steps = {{
    {"Experiment 1 (step 1 of 3) in progress...", Independence1<1>},
    {"Experiment 1 (step 2 of 3) in progress...", Independence1<2>},
    {"Experiment 1 (step 3 of 3) in progress...", Independence1<3>},
}};

constexpr std::array<CommandStep, 5> kIndependence2Steps = {{
    {"Experiment 2 (step 0 of 4) in progress...", Independence2<0>},
    {"Experiment 2 (step 1 of 4) in progress...", Independence2<1>},
    {"Experiment 2 (step 2 of 4) in progress...", Independence2<2>},
    {"Experiment 2 (step 3 of 4) in progress...", Independence2<3>},
    {"Experiment 2 (step 4 of 4) in progress...", Independence2<4>},
}};

constexpr std::array<CommandStep, 1> kResolutionSteps = {{
    {"Resolution Experiment in progress...", Resolution},
}};

constexpr std::array<Command, 3> kCommands = {{
    {"independence1", "Independence Experiment 1", kIndependence1Steps},
    {"independence2", "Independence Experiment 2", kIndependence2Steps},
    {"resolution", "Resolution Experiment", kResolutionSteps},
}};

}  // namespace

std::span<const Command> Commands() {
  return kCommands;
}

const Command* FindCommand(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.Name == name) {
      return &command;
    }
  }
  return nullptr;
}

ReportStatus RunCommand(const Command& command, const std::string& directory,
                        const std::function<void(std::string_view text)>& show) {
  for (const CommandStep& step : command.Steps) {
    show(step.Progress);
    ReportStatus status = step.Run(directory);
    if (!status.Ok()) {
      return status;
    }
  }
  show(kFinishedText);
  return {};
}

}  // namespace tavrion
