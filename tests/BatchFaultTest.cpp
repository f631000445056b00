// tavrion-batch under faults, run as a separate process the way a user or a script runs it: a
// report directory that cannot be written, writes that fail part-way through a report, and two
// runs writing into one directory at once. Whatever happens, a report on disk is either the
// earlier one or a complete new one, and no temporary file is left behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ChildProcess.h"
#include "TestSupport.h"

namespace tavrion {
namespace {

using test_support::ChildOptions;
using test_support::ChildOutcome;
using test_support::ChildProcess;
using test_support::FileNames;
using test_support::ReadFile;
using test_support::ReportsOf;
using test_support::TempDir;

// How the child is started: optionally with its files limited to a number of bytes (writes past
// it fail with "File too large", as SIGXFSZ is ignored), or without the privileges of root.
struct Limits {
  rlim_t FileSize = RLIM_INFINITY;
  bool Unprivileged = false;
};

ChildOptions WithLimits(Limits limits) {
  ChildOptions options;
  options.BeforeStart = [limits] {
    if (limits.FileSize != RLIM_INFINITY) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      const rlimit file_size = {limits.FileSize, limits.FileSize};
      if (::sigaction(SIGXFSZ, &ignore, nullptr) != 0 ||
          ::setrlimit(RLIMIT_FSIZE, &file_size) != 0) {
        return false;
      }
    }
    // Root writes wherever it likes; as "nobody" the permissions of the directory count.
    return !limits.Unprivileged || ::getuid() != 0 ||
           (::setgid(65534) == 0 && ::setuid(65534) == 0);
  };
  return options;
}

ChildProcess StartBatch(const std::string& program, std::vector<std::string> arguments,
                        Limits limits = {}) {
  arguments.insert(arguments.begin(), program);
  return ChildProcess::Start(arguments, WithLimits(limits));
}

ChildOutcome RunBatch(const std::vector<std::string>& arguments, Limits limits = {}) {
  return StartBatch(TAVRION_BATCH, arguments, limits).Wait();
}

// Every file of a directory with its bytes.
std::map<std::string, std::string> Contents(const std::filesystem::path& directory) {
  std::map<std::string, std::string> contents;
  for (const std::string& name : FileNames(directory)) {
    contents[name] = ReadFile(directory / name);
  }
  return contents;
}

// The reports of one undisturbed run of every command.
const std::map<std::string, std::string>& LoneRunReports() {
  static const std::map<std::string, std::string> reports = [] {
    const TempDir scratch;
    const std::string out = scratch.File("reports");
    const ChildOutcome run = RunBatch({"--out", out});
    EXPECT_EQ(run.Status, 0) << run.Err;
    return Contents(out);
  }();
  return reports;
}

constexpr std::string_view kIndependence1Texts =
    "Experiment 1 (step 1 of 3) in progress...\n"
    "Experiment 1 (step 2 of 3) in progress...\n"
    "Experiment 1 (step 3 of 3) in progress...\n"
    "Finished.\n";

TEST(BatchFaults, AReportDirectoryBelowARegularFileEndsTheRunWithOneLine) {
  struct Case {
    std::string_view out;  // below the scratch directory, which holds the regular file "file"
    std::vector<std::string> commands;
  };
  const Case cases[] = {
      {"file/reports", {}},
      {"file/reports", {"resolution"}},
      {"file", {"independence2"}},
      {"file/a/b", {"independence1", "resolution"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    TempDir scratch;
    test_support::WriteFile(scratch.File("file"), "not a directory");
    const std::string out = scratch.File(c.out);
    std::vector<std::string> arguments = {"--out", out};
    arguments.insert(arguments.end(), c.commands.begin(), c.commands.end());

    const ChildOutcome run = RunBatch(arguments);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "tavrion-batch: Cannot create directory " + out + ": Not a directory\n");
    EXPECT_EQ(ReadFile(scratch.File("file")), "not a directory");
    EXPECT_EQ(FileNames(scratch.Path()), std::vector<std::string>{"file"});
  }
}

TEST(BatchFaults, ADirectoryWithoutWriteAccessKeepsItsReports) {
  TempDir scratch;
  // Readable and searchable for the unprivileged child; the program is copied in so that it
  // can run wherever the build lies.
  std::filesystem::permissions(scratch.Path(), std::filesystem::perms(0755));
  const std::string program = scratch.File("tavrion-batch");
  std::filesystem::copy_file(TAVRION_BATCH, program);
  const std::string out = scratch.File("reports");
  ASSERT_EQ(StartBatch(program, {"--out", out}).Wait().Status, 0);
  const auto before = Contents(out);
  std::filesystem::permissions(out, std::filesystem::perms(0555));

  const ChildOutcome run =
      StartBatch(program, {"--out", out, "independence1"}, {.Unprivileged = true}).Wait();
  std::filesystem::permissions(out, std::filesystem::perms(0755));
  if (!run.SetupError.empty()) {
    GTEST_SKIP() << "cannot run the program without the privileges of root here: "
                 << run.SetupError;
  }
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "Experiment 1 (step 1 of 3) in progress...\n");
  EXPECT_EQ(run.Err, "tavrion-batch: Cannot create " + out + "/qx_log1.txt: Permission denied\n");
  EXPECT_EQ(Contents(out), before);
}

TEST(BatchFaults, AWriteThatFailsPartWayKeepsEveryEarlierReportWhole) {
  struct Case {
    std::string_view name;
    rlim_t file_size;   // bytes a file may reach
    bool earlier_run;   // whether the directory holds the reports of an earlier run
    std::string texts;  // the label texts printed up to the failing step
    std::string_view failing;
    std::vector<std::string> files_after;
  };
  const std::vector<std::string> all_reports = ReportsOf();
  // The reports of Independence Experiment 1 hold about 4.5 KB each, qx_log00.txt about 98 KB.
  const Case cases[] = {
      {"the first report fails", 300, true, "Experiment 1 (step 1 of 3) in progress...\n",
       "qx_log1.txt", all_reports},
      {"three reports fit, the fourth fails", 5000, false,
       std::string(kIndependence1Texts) + "Experiment 2 (step 0 of 4) in progress...\n",
       "qx_log00.txt", ReportsOf({"independence1"})},
      {"the fourth fails over an earlier run", 5000, true,
       std::string(kIndependence1Texts) + "Experiment 2 (step 0 of 4) in progress...\n",
       "qx_log00.txt", all_reports},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir scratch;
    const std::string out = scratch.File("reports");
    if (c.earlier_run) {
      ASSERT_EQ(RunBatch({"--out", out}).Status, 0);
    }

    const ChildOutcome run = RunBatch({"--out", out}, {.FileSize = c.file_size});
    ASSERT_EQ(run.SetupError, "") << "could not limit the file size";
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, c.texts);
    EXPECT_EQ(run.Err, "tavrion-batch: Cannot write " + out + "/" + std::string(c.failing) +
                           ": File too large\n");
    EXPECT_EQ(FileNames(out), c.files_after);  // no temporary file is left
    for (const auto& [name, bytes] : Contents(out)) {
      EXPECT_EQ(bytes, LoneRunReports().at(name)) << name;
    }
  }
}

TEST(BatchFaults, TwoRunsIntoOneDirectoryAtOnceLeaveWholeReports) {
  TempDir scratch;
  const std::string out = scratch.File("reports");
  std::filesystem::create_directories(out);
  // Each run goes through every command three times, so that the two overlap for a while.
  std::vector<std::string> arguments = {"--out", out};
  for (int round = 0; round < 3; ++round) {
    arguments.insert(arguments.end(), {"independence1", "independence2", "resolution"});
  }
  ChildProcess first = StartBatch(TAVRION_BATCH, arguments);
  ChildProcess second = StartBatch(TAVRION_BATCH, arguments);
  const ChildOutcome first_run = first.Wait();
  const ChildOutcome second_run = second.Wait();

  EXPECT_EQ(first_run.Status, 0) << first_run.Err;
  EXPECT_EQ(second_run.Status, 0) << second_run.Err;
  EXPECT_EQ(Contents(out), LoneRunReports());  // the nine reports whole, nothing else
}

}  // namespace
}  // namespace tavrion
