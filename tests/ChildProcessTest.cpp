// The tests' one way of starting processes: what goes in (arguments, standard input, the
// environment, limits) and what comes back (output, status, signal, why it could not start).
#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace tavrion {
namespace {

using test_support::ChildOptions;
using test_support::ChildOutcome;
using test_support::ChildProcess;
using test_support::RunInChild;
using test_support::RunProgram;

TEST(ChildProcess, PassesArgumentsInputAndEnvironmentAndCapturesWhatComesBack) {
  ChildOptions options;
  options.Input = std::string("line one\nline two\n");
  options.Environment = {{"TAVRION_SET", "a value with blanks"}, {"HOME", std::nullopt}};
  // The shell only reads back what it was given; each word reaches it whole.
  const ChildOutcome run = RunProgram(
      {"/bin/sh", "-c", R"(cat; printf '%s|%s|%s' "$0" "$TAVRION_SET" "${HOME-unset}" >&2; exit 3)",
       "one word with 'quotes' and blanks"},
      options);
  EXPECT_EQ(run.SetupError, "");
  EXPECT_EQ(run.Status, 3);
  EXPECT_EQ(run.Signal, 0);
  EXPECT_EQ(run.Out, "line one\nline two\n");
  EXPECT_EQ(run.Err, "one word with 'quotes' and blanks|a value with blanks|unset");
}

TEST(ChildProcess, WithoutInputTheChildReadsAnEmptyStandardInput) {
  const ChildOutcome run = RunProgram({"/bin/cat"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "");
}

TEST(ChildProcess, StartsInTheDirectoryGivenWithItsOutputWhereItIsSent) {
  const test_support::TempDir directory;
  const std::string where = std::filesystem::canonical(directory.Path()).string();
  ChildOptions options;
  options.WorkingDirectory = directory.String();
  options.OutputFile = directory.File("out");
  const ChildOutcome run = RunProgram({"/bin/sh", "-c", "pwd -P; pwd -P >&2"}, options);
  EXPECT_EQ(run.SetupError, "");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, where + "\n");
  EXPECT_EQ(test_support::ReadFile(directory.File("out")), where + "\n");

  ChildOptions full;
  full.OutputFile = "/dev/full";
  EXPECT_NE(RunProgram({"/bin/sh", "-c", "echo lost"}, full).Status, 0);
}

// Ignored and blocked signals of the test program would reach the program through fork and exec;
// the child starts without either.
TEST(ChildProcess, TheChildStartsWithEverySignalAtItsDefaultAndNoneBlocked) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction interrupt {};
  struct sigaction hang_up {};
  ASSERT_EQ(::sigaction(SIGINT, &ignore, &interrupt), 0);
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &hang_up), 0);
  sigset_t terminate;
  sigemptyset(&terminate);
  sigaddset(&terminate, SIGTERM);
  sigset_t mask;
  ASSERT_EQ(::sigprocmask(SIG_BLOCK, &terminate, &mask), 0);

  const ChildOutcome run = RunProgram({"/bin/grep", "-E", "^Sig(Blk|Ign):", "/proc/self/status"});
  ::sigaction(SIGINT, &interrupt, nullptr);
  ::sigaction(SIGHUP, &hang_up, nullptr);
  ::sigprocmask(SIG_SETMASK, &mask, nullptr);
  EXPECT_EQ(run.Status, 0) << run.Err;
  unsigned long long blocked = 0;
  unsigned long long ignored = 0;
  ASSERT_EQ(std::sscanf(run.Out.c_str(), "SigBlk: %llx SigIgn: %llx", &blocked, &ignored), 2)
      << run.Out;
  // Signals 32 and 33 belong to the C library, whose sigaction leaves them alone (bit n - 1
  // stands for signal n); CTest starts the tests with them ignored.
  const unsigned long long library = (1ULL << 31) | (1ULL << 32);
  EXPECT_EQ(blocked & ~library, 0U) << run.Out;
  EXPECT_EQ(ignored & ~library, 0U) << run.Out;
}

TEST(ChildProcess, ARunningChildCanBeSignalledAndATracedOneStopsForItsTracer) {
  ChildProcess sleeper = ChildProcess::Start({"/bin/sleep", "60"});
  ASSERT_GT(sleeper.Pid(), 0);
  ASSERT_EQ(::kill(sleeper.Pid(), SIGKILL), 0);
  EXPECT_EQ(sleeper.Wait().Signal, SIGKILL);
  EXPECT_EQ(sleeper.Pid(), -1);

  ChildOptions traced;
  traced.BeforeStart = [] { return ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0; };
  ChildProcess child = ChildProcess::Start({"/bin/sh", "-c", "exit 4"}, traced);
  const int first_stop = child.WaitForTraceStop();
  if (first_stop == 0) {
    const ChildOutcome refused = child.Wait();
    ASSERT_EQ(refused.SetupError.substr(0, 6), "setup:") << refused.Status;
    GTEST_SKIP() << "ptrace is not allowed here: " << refused.SetupError;
  }
  EXPECT_EQ(first_stop, SIGTRAP);  // at exec
  ASSERT_EQ(::ptrace(PTRACE_CONT, child.Pid(), nullptr, 0), 0);
  EXPECT_EQ(child.WaitForTraceStop(), 0);
  EXPECT_EQ(child.WaitForTraceStop(), 0);  // it stays ended
  const ChildOutcome run = child.Wait();
  EXPECT_EQ(run.SetupError, "");
  EXPECT_EQ(run.Status, 4);
}

TEST(ChildProcess, ABodyRunsInTheChildUnderTheLimitsSetBeforeIt) {
  ChildOptions options;
  options.BeforeStart = [] {
    const rlimit limit = {0, 0};
    return ::setrlimit(RLIMIT_CORE, &limit) == 0;
  };
  const ChildOutcome run = RunInChild(
      [] {
        rlimit limit{};
        ::getrlimit(RLIMIT_CORE, &limit);
        std::printf("core limit %llu", static_cast<unsigned long long>(limit.rlim_cur));
        return 5;
      },
      options);
  EXPECT_EQ(run.SetupError, "");
  EXPECT_EQ(run.Status, 5);
  EXPECT_EQ(run.Out, "core limit 0");
}

TEST(ChildProcess, TellsWhyAChildDidNotRunAndWhichSignalEndedOne) {
  ChildOptions refused;
  refused.BeforeStart = [] {
    errno = EPERM;
    return false;
  };
  EXPECT_EQ(RunProgram({"/bin/true"}, refused).SetupError, "setup: Operation not permitted");
  EXPECT_EQ(RunProgram({"/nonexistent/program"}).SetupError, "exec: No such file or directory");
  ChildOptions nowhere;
  nowhere.WorkingDirectory = "/nonexistent";
  EXPECT_EQ(RunProgram({"/bin/true"}, nowhere).SetupError, "chdir: No such file or directory");
  ChildOptions unwritable;
  unwritable.OutputFile = "/nonexistent/out";
  EXPECT_EQ(RunProgram({"/bin/true"}, unwritable).SetupError,
            "open /nonexistent/out: No such file or directory");

  const ChildOutcome killed = RunInChild([] { return std::raise(SIGTERM); });
  EXPECT_EQ(killed.SetupError, "");
  EXPECT_EQ(killed.Status, -1);
  EXPECT_EQ(killed.Signal, SIGTERM);
}

}  // namespace
}  // namespace tavrion
