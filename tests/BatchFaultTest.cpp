// tavrion-batch under faults, run as a separate process the way a user or a script runs it: a
// report directory that cannot be written, writes that fail part-way through a report (the
// file-size limit), interrupts, runs killed outright, a closed output pipe, and two runs writing
// into one directory at once. Whatever happens, a report on disk is either the earlier one or a
// complete new one, and no temporary file is left behind.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <thread>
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
// How the child is started: optionally with its files limited to a number of bytes (as
// `ulimit -f` does, with SIGXFSZ left as the shell leaves it, so that the program itself has to
// turn it into a failed write), without the privileges of root, or with its standard output a
// pipe that nobody reads.
struct Limits {
  rlim_t FileSize = RLIM_INFINITY;
  bool Unprivileged = false;
  bool ClosedOutput = false;
};

struct Process {
  pid_t Pid = -1;
  std::string OutPath;
  std::string ErrPath;
};
#else
// No file-size limit, change of user or closed pipe there: what needs one is left to POSIX.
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

#ifndef _WIN32
// Starts `program` with the arguments; its standard output and error go to files in `scratch`,
// named after `tag`.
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
  int out = ::open(process.OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open(process.ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (std::array<int, 2> pipe_ends{};
      limits.ClosedOutput && ::pipe2(pipe_ends.data(), O_CLOEXEC) == 0) {
    ::close(out);
    ::close(pipe_ends[0]);  // no reader from the start
    out = pipe_ends[1];
  }
  process.Pid = ::fork();
  if (process.Pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
      ::_exit(kSetupFailed);
    }
    if (limits.FileSize != RLIM_INFINITY) {
      const rlimit file_size = {limits.FileSize, limits.FileSize};
      if (::setrlimit(RLIMIT_FSIZE, &file_size) != 0) {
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

// The outcome of a process that has ended or is about to. A process that a signal ended has
// the status -1.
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
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  process.Handle = test_support::StartProgram(argv, process.OutPath, process.ErrPath);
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

#ifndef _WIN32
// Checks that every file of the directory is a report, whole as a lone run writes it (without
// printing the bytes of one that is not).
void ExpectOnlyWholeReports(const std::filesystem::path& directory) {
  for (const auto& [name, bytes] : Contents(directory)) {
    const auto report = LoneRunReports().find(name);
    EXPECT_TRUE(report != LoneRunReports().end() && bytes == report->second)
        << name << " is no whole report";
  }
}
#endif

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

#ifndef _WIN32  // signals, inotify, symbolic links and ptrace: POSIX only
// The names of a directory's temporary files: those with ".tmp-" in them.
std::vector<std::string> TemporaryFiles(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const std::string& name : FileNames(directory)) {
    if (name.find(".tmp-") != std::string::npos) {
      names.push_back(name);
    }
  }
  return names;
}

// Stops a running tavrion-batch at a moment when it is writing a report: right after it has
// created a temporary file, and while that file is still there. Returns the file's name, or
// the empty text when the process ended first.
std::string StopWhileWriting(const Process& process, const std::string& directory) {
  const int watch = ::inotify_init1(IN_CLOEXEC);
  if (watch < 0 || ::inotify_add_watch(watch, directory.c_str(), IN_CREATE) < 0) {
    ADD_FAILURE() << "cannot watch " << directory;
    return {};
  }
  std::string caught;
  std::array<char, 4096> events{};
  while (caught.empty()) {
    pollfd ready = {watch, POLLIN, 0};
    if (::poll(&ready, 1, 100) == 0) {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(process.Pid), &info, WEXITED | WNOHANG | WNOWAIT) ==
              0 &&
          info.si_pid != 0) {
        break;  // ended without being caught
      }
      continue;
    }
    const ssize_t length = ::read(watch, events.data(), events.size());
    for (ssize_t offset = 0; offset < length && caught.empty();) {
      const auto* event = reinterpret_cast<const inotify_event*>(events.data() + offset);
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      const std::string name = event->len > 0 ? event->name : "";
      if (name.find(".tmp-") == std::string::npos) {
        continue;
      }
      ::kill(process.Pid, SIGSTOP);
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(process.Pid), &info, WSTOPPED | WEXITED | WNOWAIT) !=
              0 ||
          info.si_code != CLD_STOPPED) {
        break;  // it ended
      }
      if (std::filesystem::exists(std::filesystem::path(directory) / name)) {
        caught = name;
      } else {
        ::kill(process.Pid, SIGCONT);  // that report is done already; wait for the next one
      }
    }
  }
  ::close(watch);
  return caught;
}

TEST(BatchFaults, AnInterruptWhileAReportIsWrittenRemovesItsTemporaryFileAndEndsTheRun) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    TempDir scratch;
    const std::string out = scratch.File("reports");
    std::filesystem::create_directories(out);
    const Process run = Start(TAVRION_BATCH, {"--out", out}, scratch, "batch");
    const std::string caught = StopWhileWriting(run, out);
    ASSERT_NE(caught, "") << "the run ended before it could be stopped";
    ::kill(run.Pid, signal_number);
    ::kill(run.Pid, SIGCONT);
    const Outcome outcome = Wait(run);

    EXPECT_EQ(outcome.Status, 128 + signal_number);
    EXPECT_EQ(outcome.Err, "");
    EXPECT_EQ(TemporaryFiles(out), std::vector<std::string>{}) << "caught at " << caught;
    ExpectOnlyWholeReports(out);
  }
}

TEST(BatchFaults, RunsInterruptedAtAnyMomentLeaveNoTemporaryFile) {
  TempDir scratch;
  const std::string out = scratch.File("reports");
  // A run takes some milliseconds; the interrupts land all over it, from before main to the end.
  for (int run = 0; run < 24; ++run) {
    const Process process = Start(TAVRION_BATCH, {"--out", out}, scratch, "batch");
    std::this_thread::sleep_for(std::chrono::microseconds(600 * run));
    ::kill(process.Pid, SIGINT);
    Wait(process);
  }
  EXPECT_EQ(TemporaryFiles(out), std::vector<std::string>{});
  ExpectOnlyWholeReports(out);
}

// The id of a process that has ended.
pid_t EndedProcessId() {
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(0);
  }
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST(BatchFaults, ALaterRunRemovesTheTemporaryFilesOfEndedRunsAndNothingElse) {
  TempDir scratch;
  const std::string out = scratch.File("reports");
  std::filesystem::create_directories(out);
  // A run killed outright in the middle of a report leaves its temporary file.
  const Process killed = Start(TAVRION_BATCH, {"--out", out}, scratch, "killed");
  const std::string left = StopWhileWriting(killed, out);
  ASSERT_NE(left, "") << "the run ended before it could be stopped";
  ::kill(killed.Pid, SIGKILL);
  Wait(killed);
  ASSERT_TRUE(std::filesystem::exists(out + "/" + left));

  const std::string ended = std::to_string(EndedProcessId());
  const std::string running = std::to_string(::getpid());  // this test, which runs on
  const std::vector<std::string> stale = {
      left,
      "qx_log1.txt.tmp-" + ended + "-0",
      "qx_log04.txt.tmp-" + ended + "-12",
      "qx_resol_1.txt.tmp-" + ended + "-3",
  };
  const std::vector<std::string> kept = {
      "qx_log1.txt.tmp-" + running + "-0",  // a running process's
      "qx_log1.txt.tmp-" + ended,           // not the writer's pattern
      "qx_log1.txt.tmp-" + ended + "-1x",
      "qx_log1.txt.tmp-0" + ended + "-1",
      "qx_log1.txt.tmp-" + ended + "-1.txt",
      "qx_log1.txt.tmp--1-1",
      "qx_log9.txt.tmp-" + ended + "-0",  // no report of that name
      "notes.txt.tmp-" + ended + "-0",
      "qx_log2.txt",  // what a user keeps beside the reports
  };
  const std::filesystem::path reports = out;
  for (const std::string& name : stale) {
    test_support::WriteFile(reports / name, "half a report");
  }
  for (const std::string& name : kept) {
    test_support::WriteFile(reports / name, "kept");
  }
  const std::string directory = "qx_log2.txt.tmp-" + ended + "-5";  // not a regular file
  std::filesystem::create_directory(reports / directory);
  test_support::WriteFile(reports / directory / "inside", "kept");

  const Outcome run =
      RunBatch({"--out", out, "independence1", "independence2", "resolution"}, scratch);
  EXPECT_EQ(run.Status, 0) << run.Err;
  for (const std::string& name : stale) {
    EXPECT_FALSE(std::filesystem::exists(reports / name)) << name;
  }
  for (const std::string& name : kept) {
    EXPECT_TRUE(std::filesystem::exists(reports / name)) << name;
  }
  EXPECT_EQ(ReadFile(reports / directory / "inside"), "kept");
}

TEST(BatchFaults, AClosedOutputPipeLosesTheProgressLinesButNoReport) {
  TempDir scratch;
  const std::string out = scratch.File("reports");
  const Outcome run =
      Wait(Start(TAVRION_BATCH, {"--out", out}, scratch, "batch", {.ClosedOutput = true}));
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(FileNames(out).size(), LoneRunReports().size());
  ExpectOnlyWholeReports(out);
}

TEST(BatchFaults, MessagesNameTheDirectoryAsGivenAndWhatIsWrongWithIt) {
  struct Case {
    std::string_view out;      // below the scratch directory
    std::string_view message;  // after "tavrion-batch: ", with S for the scratch directory
  };
  const Case cases[] = {
      {"dangling",
       "Cannot create directory S/dangling: S/dangling is a symbolic link to "
       "S/missing, which does not exist"},
      {"dangling/a/b",
       "Cannot create directory S/dangling/a/b: S/dangling is a symbolic link "
       "to S/missing, which does not exist"},
      {"reports/", "Cannot replace S/reports/qx_log1.txt: Is a directory"},
      {"reports//", "Cannot replace S/reports/qx_log1.txt: Is a directory"},
      {"reports//.//", "Cannot replace S/reports/./qx_log1.txt: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    TempDir scratch;
    std::filesystem::create_directory_symlink(scratch.File("missing"), scratch.File("dangling"));
    std::filesystem::create_directories(scratch.File("reports/qx_log1.txt"));  // cannot be replaced
    std::string message = "tavrion-batch: " + std::string(c.message) + "\n";
    for (size_t at; (at = message.find("S/")) != std::string::npos;) {
      message.replace(at, 1, scratch.String());
    }

    const Outcome run =
        RunBatch({"--out", scratch.String() + "/" + std::string(c.out), "independence1"}, scratch);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, message);
    EXPECT_FALSE(std::filesystem::exists(scratch.File("missing")));
  }
}

#if defined(__x86_64__)
// A run of tavrion-batch under ptrace: its exit status, and the calls that decide when a report
// reaches the disk, in the order it made them: 'S' for fsync or fdatasync, 'R' for a rename.
struct SyncTrace {
  int Status = -1;
  std::string Calls;
};

SyncTrace TraceSyncCalls(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {TAVRION_BATCH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  // LeakSanitizer, where it is built in, stops the process with ptrace itself at the end, which
  // it cannot do to a process that is traced already.
  std::vector<std::string> environment = {"ASAN_OPTIONS=detect_leaks=0"};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    environment.emplace_back(*variable);
  }
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

  SyncTrace trace;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::dup2(null, 1) < 0 || ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      ::_exit(kSetupFailed);
    }
    ::execve(argv[0], argv.data(), envp.data());  // stops at once with SIGTRAP
    ::_exit(127);
  }
  ::close(null);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
    trace.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return trace;
  }
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  bool entering = true;
  int pass_signal = 0;
  while (::ptrace(PTRACE_SYSCALL, child, nullptr, pass_signal) == 0 &&
         ::waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
    pass_signal = 0;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      pass_signal = WSTOPSIG(status);  // a signal of its own, delivered as it came
      continue;
    }
    if (entering) {
      user_regs_struct registers{};
      ::ptrace(PTRACE_GETREGS, child, nullptr, &registers);
      switch (registers.orig_rax) {
        case SYS_fsync:
        case SYS_fdatasync:
          trace.Calls += 'S';
          break;
        case SYS_rename:
        case SYS_renameat:
        case SYS_renameat2:
          trace.Calls += 'R';
          break;
        default:
          break;
      }
    }
    entering = !entering;
  }
  if (WIFEXITED(status)) {
    trace.Status = WEXITSTATUS(status);
  }
  return trace;
}
#endif

TEST(BatchFaults, WithSyncEachReportReachesTheDiskBeforeItsRenameAndItsDirectoryAfter) {
#if defined(__x86_64__)
  std::string synced;
  std::string plain;
  for (int report = 0; report < 9; ++report) {
    synced += "SRS";  // the file, its rename, the directory
    plain += "R";
  }
  struct Case {
    bool sync;
    std::string_view calls;
  };
  const Case cases[] = {{true, synced}, {false, plain}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sync ? "--sync" : "without --sync");
    TempDir scratch;
    const std::string out = scratch.File("reports");
    std::vector<std::string> arguments = {"--out", out};
    if (c.sync) {
      arguments.emplace_back("--sync");
    }
    const SyncTrace trace = TraceSyncCalls(arguments);
    if (trace.Status == kSetupFailed) {
      GTEST_SKIP() << "ptrace is not allowed here";
    }
    EXPECT_EQ(trace.Status, 0);
    EXPECT_EQ(trace.Calls, c.calls);
    EXPECT_EQ(FileNames(out).size(), LoneRunReports().size());
    ExpectOnlyWholeReports(out);
  }
#else
  GTEST_SKIP() << "the system calls are traced on x86-64 only";
#endif
}
#endif

}  // namespace
}  // namespace tavrion
