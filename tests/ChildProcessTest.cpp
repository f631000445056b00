// The tests' one way of starting processes: what goes in (arguments, standard input, the
// environment, limits) and what comes back (output, status, signal, why it could not start).
#include "ChildProcess.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#ifdef _WIN32
#include "WindowsSupport.h"
#endif

namespace tavrion {
namespace {

using test_support::ChildOptions;
using test_support::ChildOutcome;
using test_support::ChildProcess;
using test_support::RunProgram;

#ifndef _WIN32
using test_support::RunInChild;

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

#else  // no shell there to say back what it got: child_echo (ChildEcho.cpp) does

TEST(ChildProcess, PassesArgumentsInputAndEnvironmentAndCapturesWhatComesBack) {
  // Each word must reach the child whole, however the command line has to quote it.
  const std::vector<std::string> words = {
      "plain",
      "two words",
      "",
      "a\ttab",
      R"(a "quoted" word)",
      R"(")",
      R"(\")",
      R"(back\slash)",
      R"(C:\a folder\)",
      R"(C:\a folder\\)",
      R"(\\server\share\"x"\\)",
      "\xD0\x9A\xD0\xB8\xD1\x80 \xE2\x86\x92 \xC3\xA4",  // Cyrillic, an arrow and an umlaut
  };
  std::vector<std::string> argv = {TAVRION_CHILD_ECHO, "3",
                                   "TAVRION_SET,TAVRION_REMOVED,TAVRION_CASE,TAVRION_KEPT"};
  argv.insert(argv.end(), words.begin(), words.end());
  ::SetEnvironmentVariableW(L"TAVRION_REMOVED", L"removed");
  ::SetEnvironmentVariableW(L"TAVRION_CASE", L"this process's");
  ::SetEnvironmentVariableW(L"TAVRION_KEPT", L"kept");
  ChildOptions options;
  options.Input = std::string("line one\r\nline two\n\0\x1A\xFF", 22);
  // Names are the same variable whatever their case.
  options.Environment = {{"TAVRION_SET", "a value with blanks"},
                         {"tavrion_removed", std::nullopt},
                         {"Tavrion_Case", "the child's"}};
  const ChildOutcome run = RunProgram(argv, options);
  ::SetEnvironmentVariableW(L"TAVRION_REMOVED", nullptr);
  ::SetEnvironmentVariableW(L"TAVRION_CASE", nullptr);
  ::SetEnvironmentVariableW(L"TAVRION_KEPT", nullptr);

  EXPECT_EQ(run.SetupError, "");
  EXPECT_EQ(run.Status, 3);
  EXPECT_EQ(run.Out, *options.Input);
  std::string said;
  for (const std::string& word : words) {
    said += "[" + word + "]\n";
  }
  said +=
      "TAVRION_SET=a value with blanks\nTAVRION_REMOVED unset\nTAVRION_CASE=the child's\n"
      "TAVRION_KEPT=kept\n";
  EXPECT_EQ(run.Err, said);
}

TEST(ChildProcess, WithoutInputTheChildReadsAnEmptyStandardInput) {
  const ChildOutcome run = RunProgram({TAVRION_CHILD_ECHO, "0", ""});
  EXPECT_EQ(run.SetupError, "");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "");
}

TEST(ChildProcess, TwoChildrenAtOnceEachGetTheirOwnInputAndOutput) {
  // More than any pipe holds, so that a child that wrote into one would wait for a reader.
  const std::string first_input(3 << 20, 'a');
  const std::string second_input(2 << 20, 'b');
  ChildOptions first_options;
  first_options.Input = first_input;
  ChildOptions second_options;
  second_options.Input = second_input;
  auto first =
      test_support::ChildProcess::Start({TAVRION_CHILD_ECHO, "1", "", "first"}, first_options);
  auto second =
      test_support::ChildProcess::Start({TAVRION_CHILD_ECHO, "2", "", "second"}, second_options);
  const ChildOutcome second_run = second.Wait();
  const ChildOutcome first_run = first.Wait();
  EXPECT_EQ(first_run.Status, 1);
  EXPECT_TRUE(first_run.Out == first_input) << first_run.Out.size() << " bytes";
  EXPECT_EQ(first_run.Err, "[first]\n");
  EXPECT_EQ(second_run.Status, 2);
  EXPECT_TRUE(second_run.Out == second_input) << second_run.Out.size() << " bytes";
  EXPECT_EQ(second_run.Err, "[second]\n");
}

TEST(ChildProcess, StandardOutputGoesToTheFileGivenWhichStartsEmpty) {
  const test_support::TempDir scratch;
  const std::string out = scratch.File("out.txt");
  test_support::WriteFile(out, "earlier bytes, longer than what comes");
  ChildOptions options;
  options.Input = "new\r\n";
  options.OutputFile = out;
  const ChildOutcome run = RunProgram({TAVRION_CHILD_ECHO, "0", "", "word"}, options);
  EXPECT_EQ(run.SetupError, "");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "[word]\n");
  EXPECT_EQ(test_support::ReadFile(out), "new\r\n");

  options.OutputFile = scratch.File("missing/out.txt");
  const ChildOutcome unopened = RunProgram({TAVRION_CHILD_ECHO, "0", ""}, options);
  EXPECT_EQ(unopened.Status, -1);
  EXPECT_TRUE(unopened.SetupError.starts_with("open " + *options.OutputFile + ": "))
      << unopened.SetupError;
}

TEST(ChildProcess, TellsWhyAProgramDidNotStart) {
  const ChildOutcome run = RunProgram({"Z:\\nonexistent\\program.exe"});
  EXPECT_EQ(run.Status, -1);
  EXPECT_EQ(run.SetupError, "start: " + test_support::SystemErrorText(ERROR_PATH_NOT_FOUND));
}

#endif

}  // namespace
}  // namespace tavrion
