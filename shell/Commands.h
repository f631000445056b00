// The three commands of Tavrion as data: their names, captions, progress texts and step calls.
// The window and tavrion-batch both run commands from this one table, so they run the same
// steps in the same order and show the same texts.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "Report.h"

namespace tavrion {

// One step of a command: the text shown while it runs, and the step itself, which writes its
// report into the given directory.
struct CommandStep {
  std::string_view Progress;
  ReportStatus (*Run)(const std::string& directory);
};

struct Command {
  std::string_view Name;     // as tavrion-batch takes it, e.g. "independence1"
  std::string_view Caption;  // the window's button text
  std::span<const CommandStep> Steps;
};

// The text a command's label shows when every step has written its report.
inline constexpr std::string_view kFinishedText = "Finished.";

// The commands in the window's order.
std::span<const Command> Commands();

// The command of that name, or nullptr.
const Command* FindCommand(std::string_view name);

// Runs a command's steps in order, showing each step's text before the step and "Finished."
// after the last. Stops at the first report that fails and returns its status; "Finished." is
// then not shown.
ReportStatus RunCommand(const Command& command, const std::string& directory,
                        const std::function<void(std::string_view text)>& show);

}  // namespace tavrion
