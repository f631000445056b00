// tavrion-batch: runs Tavrion's commands without a window, for scripts and servers.
//
//   tavrion-batch [--out DIR] [COMMAND...]
//
// Each command runs exactly as its button in the window does, printing the label's texts one
// per line. Exit status: 0 when every report was written, 1 when one failed (its message goes
// to standard error and nothing after it runs), 2 for a usage error.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Commands.h"
#include "Report.h"

namespace {

constexpr int kExitReportFailed = 1;
constexpr int kExitUsage = 2;

void PrintUsage(std::FILE* stream) {
  std::fputs(
      "Usage: tavrion-batch [--out DIR] [COMMAND...]\n"
      "Runs Tavrion's commands without a window and writes their reports.\n"
      "\n"
      "Commands (none given: all of them, in this order):\n",
      stream);
  for (const tavrion::Command& command : tavrion::Commands()) {
    std::fprintf(stream, "  %-15.*s %.*s\n", static_cast<int>(command.Name.size()),
                 command.Name.data(), static_cast<int>(command.Caption.size()),
                 command.Caption.data());
  }
  std::fputs(
      "\n"
      "Options:\n"
      "  --out DIR       write the reports into DIR, created if missing\n"
      "                  (default: the directory of this program)\n"
      "  --help          show this text\n"
      "\n"
      "Exit status: 0 when every report was written, 1 when a report failed,\n"
      "2 for an unknown option or command.\n",
      stream);
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "tavrion-batch: %s\n\n", message.c_str());
  PrintUsage(stderr);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  std::string directory;
  bool directory_given = false;
  std::vector<const tavrion::Command*> commands;

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      return 0;
    }
    if (arg == "--out" || arg.starts_with("--out=")) {
      if (arg == "--out") {
        if (i + 1 >= argc) {
          return UsageError("--out needs a directory");
        }
        directory = argv[++i];
      } else {
        directory = std::string(arg.substr(6));
      }
      if (directory.empty()) {
        return UsageError("--out needs a directory");
      }
      directory_given = true;
      continue;
    }
    if (arg.starts_with("-")) {
      return UsageError("unknown option '" + std::string(arg) + "'");
    }
    const tavrion::Command* command = tavrion::FindCommand(arg);
    if (command == nullptr) {
      return UsageError("unknown command '" + std::string(arg) + "'");
    }
    commands.push_back(command);
  }
  if (commands.empty()) {
    for (const tavrion::Command& command : tavrion::Commands()) {
      commands.push_back(&command);
    }
  }

  if (directory_given) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
      std::fprintf(stderr, "tavrion-batch: Cannot create directory %s: %s\n", directory.c_str(),
                   error.message().c_str());
      return kExitReportFailed;
    }
  } else {
    directory = tavrion::ReportDirectory();
  }

  const auto show = [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
  for (const tavrion::Command* command : commands) {
    const tavrion::ReportStatus status = tavrion::RunCommand(*command, directory, show);
    if (!status.Ok()) {
      std::fprintf(stderr, "tavrion-batch: %s\n", status.Message().c_str());
      return kExitReportFailed;
    }
  }
  return 0;
}
