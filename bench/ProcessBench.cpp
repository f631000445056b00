// tavrion_process_bench: times whole processes side by side. Each round starts one process of
// each side of a comparison, in alternating order, and waits for it; the per-round ratio of the
// two times cancels most of a shared machine's drift, and the medians over many rounds are
// printed beside their targets. Missing a target is reported, not failed.
//
//   tavrion_process_bench [--rounds N]
//       tavrion-batch --out DIR            against the I/O floor (tavrion_io_floor --out DIR)
//       tavrion-batch --out DIR resolution against CaDiCaL on the same clause sets
//                                          (tavrion_cadical_reference; where it was built)
//   tavrion_process_bench [--rounds N] -- PROGRAM ARG... -- PROGRAM ARG...
//       any two commands, the first over the second (for example two builds of one program)
//
// Every process writes its standard output to /dev/null. Each side that writes reports has a
// directory of its own, reused from round to round, and one untimed round first, so that every
// timed run replaces earlier reports the same way on both sides. That first round also checks
// that the sides do the same work: the floor's reports equal tavrion-batch's byte for byte, and
// the sets CaDiCaL finds unsatisfiable are the choices the Resolution report shows refuted.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultRounds = 40;

// One side of a comparison: what is shown, and the command line (program first).
struct Side {
  std::string Label;
  std::vector<std::string> Arguments;
};

// How a comparison's ratio is formed and what it is held to.
struct Comparison {
  Side First;
  Side Second;
  std::string RatioLabel;
  bool SecondOverFirst;  // the ratio is second/first (a speed-up of the first) instead of
                         // first/second
  std::string Target;    // empty: no target
  double Limit;
  bool AtMost;  // the ratio must be at most Limit; otherwise at least
};

// A fresh directory under the system's temporary directory, removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "tavrion-process-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    }
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  bool Ok() const { return !path_.empty(); }
  std::string File(std::string_view name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// The outcome of one process: its wall-clock time from spawn to reaped, or a message.
struct RunResult {
  double Seconds = 0;
  std::string Error;
};

// Starts the command with standard output going to `output` (created or truncated) and waits
// for it. A command that cannot start or does not exit with status 0 gives a message.
RunResult Run(const std::vector<std::string>& arguments, const std::string& output) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));  // posix_spawn does not change them
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  RunResult result;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawn_error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawn_error != 0) {
    result.Error = "cannot start " + arguments[0] + ": " + std::strerror(spawn_error);
    return result;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.Error = "cannot wait for " + arguments[0] + ": " + std::strerror(errno);
      return result;
    }
  }
  result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.Error = arguments[0] + " failed (wait status " + std::to_string(status) + ")";
  }
  return result;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Empty when the two directories hold the same files with the same bytes; otherwise what
// differs.
std::string CompareDirectories(const fs::path& first, const fs::path& second) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::path& directory : {first, second}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
      names.push_back(entry.path().filename().string());
    }
    if (error) {
      return "cannot list " + directory.string() + ": " + error.message();
    }
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& name : names) {
    if (!fs::exists(first / name) || !fs::exists(second / name)) {
      return name + " is in one directory only";
    }
    if (ReadFile(first / name) != ReadFile(second / name)) {
      return name + " differs";
    }
  }
  return names.empty() ? "no reports were written" : "";
}

// The leading decimal number of each line, for the lines that start with one.
std::vector<int> LeadingNumbers(std::string_view text) {
  std::vector<int> numbers;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    int number = 0;
    const std::string_view line = text.substr(0, end);
    const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), number);
    if (error == std::errc() && rest == line.data() + line.size()) {
      numbers.push_back(number);
    }
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return numbers;
}

// The numbers among all choices of the refuted choices in the Resolution report: N in each
// header "--- Resolution Experiment K (N) -------".
std::vector<int> RefutedChoices(std::string_view report) {
  constexpr std::string_view kHeader = "--- Resolution Experiment ";
  std::vector<int> numbers;
  for (std::size_t at = report.find(kHeader); at != std::string_view::npos;
       at = report.find(kHeader, at + 1)) {
    const std::string_view rest = report.substr(at + kHeader.size());
    const std::size_t open = rest.find_first_not_of("0123456789");
    if (open == std::string_view::npos || rest.substr(open, 2) != " (") {
      continue;  // a fixed experiment's header
    }
    int number = 0;
    std::from_chars(rest.data() + open + 2, rest.data() + rest.size(), number);
    numbers.push_back(number);
  }
  return numbers;
}

// The value at fraction q (0 to 1) of the sorted values, interpolated between neighbours.
double Quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const double position = q * static_cast<double>(values.size() - 1);
  const auto below = static_cast<std::size_t>(position);
  const std::size_t above = std::min(below + 1, values.size() - 1);
  const double weight = position - static_cast<double>(below);
  return values[below] * (1 - weight) + values[above] * weight;
}

std::string LoadAverage() {
  const std::string text = ReadFile("/proc/loadavg");
  return text.substr(0, text.find(' '));
}

void PrintTimes(const std::string& label, const std::vector<double>& seconds) {
  std::printf("  %-52s %8.3f ms   middle half %.3f to %.3f ms\n", label.c_str(),
              Quantile(seconds, 0.5) * 1e3, Quantile(seconds, 0.25) * 1e3,
              Quantile(seconds, 0.75) * 1e3);
}

// Times the comparison over the rounds and prints both medians and the ratio; false with a
// message when a process failed.
bool Measure(const Comparison& comparison, int rounds, const std::string& null_output) {
  std::vector<double> first;
  std::vector<double> second;
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    RunResult a;
    RunResult b;
    if (round % 2 == 0) {
      a = Run(comparison.First.Arguments, null_output);
      b = Run(comparison.Second.Arguments, null_output);
    } else {
      b = Run(comparison.Second.Arguments, null_output);
      a = Run(comparison.First.Arguments, null_output);
    }
    for (const RunResult* result : {&a, &b}) {
      if (!result->Error.empty()) {
        std::fprintf(stderr, "tavrion_process_bench: %s\n", result->Error.c_str());
        return false;
      }
    }
    first.push_back(a.Seconds);
    second.push_back(b.Seconds);
    ratios.push_back(comparison.SecondOverFirst ? b.Seconds / a.Seconds : a.Seconds / b.Seconds);
  }
  PrintTimes(comparison.First.Label, first);
  PrintTimes(comparison.Second.Label, second);
  const double ratio = Quantile(ratios, 0.5);
  std::printf("  %-52s %8.2fx    middle half %.2fx to %.2fx", comparison.RatioLabel.c_str(), ratio,
              Quantile(ratios, 0.25), Quantile(ratios, 0.75));
  if (!comparison.Target.empty()) {
    const bool met = comparison.AtMost ? ratio <= comparison.Limit : ratio >= comparison.Limit;
    std::printf("   target %s   %s", comparison.Target.c_str(), met ? "met" : "MISSED");
  }
  std::printf("\n");
  std::fflush(stdout);
  return true;
}

// A command line as one text, for a label.
std::string Joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    text += text.empty() ? "" : " ";
    text += argument;
  }
  return text;
}

int Usage() {
  std::fputs(
      "Usage: tavrion_process_bench [--rounds N]\n"
      "       tavrion_process_bench [--rounds N] -- PROGRAM ARG... -- PROGRAM ARG...\n",
      stderr);
  return 2;
}

// The untimed first round of the fixed comparisons, which also checks that both sides of each
// do the same work. An empty text when all is well.
std::string Prepare(const std::vector<Comparison>& comparisons, const ScratchDirectory& scratch) {
  for (const Comparison& comparison : comparisons) {
    for (const Side* side : {&comparison.First, &comparison.Second}) {
      const RunResult result = Run(side->Arguments, scratch.File("output.txt"));
      if (!result.Error.empty()) {
        return result.Error;
      }
    }
  }
  if (const std::string difference =
          CompareDirectories(scratch.File("batch"), scratch.File("floor"));
      !difference.empty()) {
    return "the I/O floor does not write what tavrion-batch writes: " + difference;
  }
#ifdef TAVRION_CADICAL_REFERENCE
  // CaDiCaL finds unsatisfiable exactly the choices that the report shows refuted.
  const RunResult cadical = Run({TAVRION_CADICAL_REFERENCE, "--list"}, scratch.File("cadical.txt"));
  if (!cadical.Error.empty()) {
    return cadical.Error;
  }
  const std::vector<int> unsatisfiable = LeadingNumbers(ReadFile(scratch.File("cadical.txt")));
  const std::vector<int> refuted =
      RefutedChoices(ReadFile(fs::path(scratch.File("resolution")) / "qx_resol_1.txt"));
  if (unsatisfiable != refuted || refuted.empty()) {
    return "CaDiCaL finds " + std::to_string(unsatisfiable.size()) +
           " unsatisfiable sets, the Resolution report " + std::to_string(refuted.size()) +
           " refuted choices, or not the same ones";
  }
#endif
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = kDefaultRounds;
  std::vector<std::vector<std::string>> commands;  // after "--", one per "--"
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!commands.empty() && argument != "--") {
      commands.back().emplace_back(argument);
    } else if (argument == "--") {
      commands.emplace_back();
    } else if (argument == "--rounds" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), rounds);
      if (error != std::errc() || end != value.data() + value.size() || rounds < 1) {
        return Usage();
      }
    } else {
      return Usage();
    }
  }
  if (!commands.empty() && (commands.size() != 2 || commands[0].empty() || commands[1].empty())) {
    return Usage();
  }

  const ScratchDirectory scratch;
  if (!scratch.Ok()) {
    std::perror("tavrion_process_bench: cannot create a temporary directory");
    return 1;
  }
  const std::string null_output = "/dev/null";

  std::vector<Comparison> comparisons;
  if (!commands.empty()) {
    comparisons.push_back({{"first:  " + Joined(commands[0]), commands[0]},
                           {"second: " + Joined(commands[1]), commands[1]},
                           "first / second, per round",
                           false,
                           "",
                           0,
                           true});
  } else {
    comparisons.push_back({{"tavrion-batch --out DIR (all three commands)",
                            {TAVRION_BATCH, "--out", scratch.File("batch")}},
                           {"I/O floor: the nine reports from static data",
                            {TAVRION_IO_FLOOR, "--out", scratch.File("floor")}},
                           "batch / floor, per round",
                           false,
                           "<= 2.0x",
                           2.0,
                           true});
#ifdef TAVRION_CADICAL_REFERENCE
    comparisons.push_back(
        {{"tavrion-batch --out DIR resolution",
          {TAVRION_BATCH, "--out", scratch.File("resolution"), "resolution"}},
         {"CaDiCaL, the 11,880 sets, one solver each", {TAVRION_CADICAL_REFERENCE}},
         "CaDiCaL / resolution, per round",
         true,
         ">= 60x",
         60.0,
         false});
#endif
  }

  std::printf(
      "Whole processes, %d rounds, each side once a round in alternating order; %ld CPUs,"
      " load average %s\n",
      rounds, sysconf(_SC_NPROCESSORS_ONLN), LoadAverage().c_str());
  std::fflush(stdout);
  if (commands.empty()) {
    if (const std::string problem = Prepare(comparisons, scratch); !problem.empty()) {
      std::fprintf(stderr, "tavrion_process_bench: %s\n", problem.c_str());
      return 1;
    }
  } else {
    for (const Comparison& comparison : comparisons) {
      for (const Side* side : {&comparison.First, &comparison.Second}) {
        if (const RunResult result = Run(side->Arguments, null_output); !result.Error.empty()) {
          std::fprintf(stderr, "tavrion_process_bench: %s\n", result.Error.c_str());
          return 1;
        }
      }
    }
  }
  for (const Comparison& comparison : comparisons) {
    if (!Measure(comparison, rounds, null_output)) {
      return 1;
    }
  }
#ifndef TAVRION_CADICAL_REFERENCE
  if (commands.empty()) {
    std::printf("  (no CaDiCaL comparison: libcadical-dev was not found when this was built)\n");
  }
#endif
  std::printf("  load average after: %s\n", LoadAverage().c_str());
  return 0;
}
