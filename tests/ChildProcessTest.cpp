// The tests' one way of starting processes: what goes in (arguments, standard input, the
// environment, limits) and what comes back (output, status, signal, why it could not start).
#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace tavrion {
namespace {

using test_support::ChildOptions;
using test_support::ChildOutcome;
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

  const ChildOutcome killed = RunInChild([] { return std::raise(SIGTERM); });
  EXPECT_EQ(killed.SetupError, "");
  EXPECT_EQ(killed.Status, -1);
  EXPECT_EQ(killed.Signal, SIGTERM);
}

}  // namespace
}  // namespace tavrion
