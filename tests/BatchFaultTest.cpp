// tavrion-batch under faults, run as a separate process the way a user or a script runs it: a
// report directory that cannot be written, writes that fail part-way through a report, and two
// runs writing into one directory at once. Whatever happens, a report on disk is either the
// earlier one or a complete new one, and no temporary file is left behind.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "TestSupport.h"
#ifdef _WIN32
#include "WindowsSupport.h"
#endif

namespace tavrion {
namespace {

using test_support::FileNames;
using test_support::ReadFile;
using test_support::TempDir;

// The exit status the child uses when it could not set up the fault it was asked for.
constexpr int kSetupFailed = 126;

#ifndef _WIN32
// How the child is started: optionally with its files limited to a number of bytes (writes past
// it fail with "File too large", as SIGXFSZ is ignored), or without the privileges of root.
struct Limits {
  rlim_t FileSize = RLIM_INFINITY;
  bool Unprivileged = false;
};

struct Process {
  pid_t Pid = -1;
  std::string OutPath;
  std::string ErrPath;
};
#else
// No file size limit or change of user there: what needs one is left to POSIX.
struct Limits {};

struct Process {
  HANDLE Handle = nullptr;
  std::string OutPath;
  std::string ErrPath;
};
#endif

struct Outcome {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Starts `program` with the arguments; its standard output and error go to files in `scratch`,
// named after `tag`.
#ifndef _WIN32
Process Start(const std::string& program, const std::vector<std::string>& arguments,
              const TempDir& scratch, std::string_view tag, Limits limits = {}) {
  Process process;
  process.OutPath = scratch.File(std::string(tag) + ".out");
  process.ErrPath = scratch.File(std::string(tag) + ".err");
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const int out = ::open(process.OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open(process.ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  process.Pid = ::fork();
  if (process.Pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
      ::_exit(kSetupFailed);
    }
    if (limits.FileSize != RLIM_INFINITY) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      const rlimit file_size = {limits.FileSize, limits.FileSize};
      if (::sigaction(SIGXFSZ, &ignore, nullptr) != 0 ||
          ::setrlimit(RLIMIT_FSIZE, &file_size) != 0) {
        ::_exit(kSetupFailed);
      }
    }
    // Root writes wherever it likes; as "nobody" the permissions of the directory count.
    if (limits.Unprivileged && ::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(kSetupFailed);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out);
  ::close(err);
  ::close(in);
  return process;
}

Outcome Wait(const Process& process) {
  Outcome outcome;
  int status = 0;
  if (process.Pid > 0 && ::waitpid(process.Pid, &status, 0) == process.Pid && WIFEXITED(status)) {
    outcome.Status = WEXITSTATUS(status);
  }
  outcome.Out = ReadFile(process.OutPath);
  outcome.Err = ReadFile(process.ErrPath);
  return outcome;
}
#else
Process Start(const std::string& program, const std::vector<std::string>& arguments,
              const TempDir& scratch, std::string_view tag, Limits /*limits*/ = {}) {
  Process process;
  process.OutPath = scratch.File(std::string(tag) + ".out");
  process.ErrPath = scratch.File(std::string(tag) + ".err");
  process.Handle = test_support::StartProgram(program, test_support::CommandLine(arguments),
                                              process.OutPath, process.ErrPath);
  return process;
}

Outcome Wait(const Process& process) {
  Outcome outcome;
  outcome.Status = test_support::WaitForProgram(process.Handle);
  outcome.Out = ReadFile(process.OutPath);
  outcome.Err = ReadFile(process.ErrPath);
  return outcome;
}
#endif

Outcome RunBatch(const std::vector<std::string>& arguments, const TempDir& scratch,
                 Limits limits = {}) {
  return Wait(Start(TAVRION_BATCH, arguments, scratch, "batch", limits));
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
    const Outcome run = RunBatch({"--out", out}, scratch);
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

    const Outcome run = RunBatch(arguments, scratch);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "tavrion-batch: Cannot create directory " + out + ": Not a directory\n");
    EXPECT_EQ(ReadFile(scratch.File("file")), "not a directory");
    EXPECT_EQ(FileNames(scratch.Path()),
              (std::vector<std::string>{"batch.err", "batch.out", "file"}));
  }
}

#ifndef _WIN32  // a user without rights and a limit on file sizes: POSIX only
TEST(BatchFaults, ADirectoryWithoutWriteAccessKeepsItsReports) {
  TempDir scratch;
  // Readable and searchable for the unprivileged child; the program is copied in so that it
  // can run wherever the build lies.
  std::filesystem::permissions(scratch.Path(), std::filesystem::perms(0755));
  const std::string program = scratch.File("tavrion-batch");
  std::filesystem::copy_file(TAVRION_BATCH, program);
  const std::string out = scratch.File("reports");
  ASSERT_EQ(Wait(Start(program, {"--out", out}, scratch, "first")).Status, 0);
  const auto before = Contents(out);
  std::filesystem::permissions(out, std::filesystem::perms(0555));

  const Outcome run = Wait(
      Start(program, {"--out", out, "independence1"}, scratch, "batch", {.Unprivileged = true}));
  std::filesystem::permissions(out, std::filesystem::perms(0755));
  if (run.Status == kSetupFailed) {
    GTEST_SKIP() << "cannot run the program without the privileges of root here";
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
  const std::vector<std::string> all_reports = {"qx_log00.txt", "qx_log01.txt", "qx_log02.txt",
                                                "qx_log03.txt", "qx_log04.txt", "qx_log1.txt",
                                                "qx_log2.txt",  "qx_log3.txt",  "qx_resol_1.txt"};
  // The reports of Independence Experiment 1 hold about 4.5 KB each, qx_log00.txt about 98 KB.
  const Case cases[] = {
      {"the first report fails", 300, true, "Experiment 1 (step 1 of 3) in progress...\n",
       "qx_log1.txt", all_reports},
      {"three reports fit, the fourth fails",
       5000,
       false,
       std::string(kIndependence1Texts) + "Experiment 2 (step 0 of 4) in progress...\n",
       "qx_log00.txt",
       {"qx_log1.txt", "qx_log2.txt", "qx_log3.txt"}},
      {"the fourth fails over an earlier run", 5000, true,
       std::string(kIndependence1Texts) + "Experiment 2 (step 0 of 4) in progress...\n",
       "qx_log00.txt", all_reports},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir scratch;
    const std::string out = scratch.File("reports");
    if (c.earlier_run) {
      ASSERT_EQ(RunBatch({"--out", out}, scratch).Status, 0);
    }

    const Outcome run = RunBatch({"--out", out}, scratch, {.FileSize = c.file_size});
    ASSERT_NE(run.Status, kSetupFailed) << "could not limit the file size";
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

#endif

TEST(BatchFaults, TwoRunsIntoOneDirectoryAtOnceLeaveWholeReports) {
  TempDir scratch;
  const std::string out = scratch.File("reports");
  std::filesystem::create_directories(out);
  // Each run goes through every command three times, so that the two overlap for a while.
  std::vector<std::string> arguments = {"--out", out};
  for (int round = 0; round < 3; ++round) {
    arguments.insert(arguments.end(), {"independence1", "independence2", "resolution"});
  }
  const Process first = Start(TAVRION_BATCH, arguments, scratch, "first");
  const Process second = Start(TAVRION_BATCH, arguments, scratch, "second");
  const Outcome first_run = Wait(first);
  const Outcome second_run = Wait(second);

  EXPECT_EQ(first_run.Status, 0) << first_run.Err;
  EXPECT_EQ(second_run.Status, 0) << second_run.Err;
  EXPECT_EQ(Contents(out), LoneRunReports());  // the nine reports whole, nothing else
}

}  // namespace
}  // namespace tavrion
