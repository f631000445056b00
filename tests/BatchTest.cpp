// tavrion-batch, run as a user runs it.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>

#include "PlatformExpectations.h"
#include "TestSupport.h"

namespace tavrion {
namespace {

using test_support::FileNames;
using test_support::Joined;
using test_support::ReadFile;
using test_support::TempDir;

struct ProgramRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Runs a program with arguments (words without quotes or blanks) in the shell.
ProgramRun RunProgram(const std::string& program, const std::string& arguments,
                      const TempDir& scratch) {
  const std::string out = scratch.File("stdout");
  const std::string err = scratch.File("stderr");
  ProgramRun run;
#ifdef _WIN32
  run.Status =
      test_support::WaitForProgram(test_support::StartProgram(program, arguments, out, err));
#else
  const std::string command = program + " " + arguments + " >" + out + " 2>" + err + " </dev/null";
  const int status = std::system(command.c_str());
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  run.Out = ReadFile(out);
  run.Err = ReadFile(err);
  return run;
}

ProgramRun RunBatch(const std::string& arguments, const TempDir& scratch) {
  return RunProgram(TAVRION_BATCH, arguments, scratch);
}

constexpr std::string_view kIndependence1Texts =
    "Experiment 1 (step 1 of 3) in progress...\n"
    "Experiment 1 (step 2 of 3) in progress...\n"
    "Experiment 1 (step 3 of 3) in progress...\n"
    "Finished.\n";
constexpr std::string_view kIndependence2Texts =
    "Experiment 2 (step 0 of 4) in progress...\n"
    "Experiment 2 (step 1 of 4) in progress...\n"
    "Experiment 2 (step 2 of 4) in progress...\n"
    "Experiment 2 (step 3 of 4) in progress...\n"
    "Experiment 2 (step 4 of 4) in progress...\n"
    "Finished.\n";
constexpr std::string_view kResolutionTexts =
    "Resolution Experiment in progress...\n"
    "Finished.\n";

const std::vector<std::string> kAllReports = {"qx_log00.txt", "qx_log01.txt", "qx_log02.txt",
                                              "qx_log03.txt", "qx_log04.txt", "qx_log1.txt",
                                              "qx_log2.txt",  "qx_log3.txt",  "qx_resol_1.txt"};

TEST(Batch, RunsTheNamedCommandsInTheGivenOrderAndPrintsTheLabelTexts) {
  TempDir scratch;
  const std::string out = scratch.File("reports/new");  // created with its parent
  const ProgramRun run = RunBatch("--out " + out + " resolution independence1", scratch);
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, std::string(kResolutionTexts) + std::string(kIndependence1Texts));
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(FileNames(out), (std::vector<std::string>{"qx_log1.txt", "qx_log2.txt", "qx_log3.txt",
                                                      "qx_resol_1.txt"}));
}

TEST(Batch, WithoutCommandsRunsAllInTheWindowsOrder) {
  TempDir scratch;
  const std::string out = scratch.File("reports");
  const ProgramRun run = RunBatch("--out=" + out, scratch);
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, std::string(kIndependence1Texts) + std::string(kIndependence2Texts) +
                         std::string(kResolutionTexts));
  EXPECT_EQ(FileNames(out), kAllReports);
}

TEST(Batch, WritesNextToTheProgramWhateverItsName) {
  TempDir scratch;
  const std::string program =
      scratch.File("renamed-tool" + std::string(test_support::kProgramSuffix));
  std::filesystem::copy_file(TAVRION_BATCH, program);
  const ProgramRun run = RunProgram(program, "resolution", scratch);
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_FALSE(ReadFile(scratch.File("qx_resol_1.txt")).empty());
}

TEST(Batch, UsageAndUsageErrors) {
  struct Case {
    std::string arguments;
    int status;
    std::string_view error_start;
  };
  const Case cases[] = {
      {"--help", 0, ""},
      {"-h", 0, ""},
      {"--verbose", 2, "tavrion-batch: unknown option '--verbose'\n"},
      {"independence3", 2, "tavrion-batch: unknown command 'independence3'\n"},
      {"resolution --out", 2, "tavrion-batch: --out needs a directory\n"},
      {"--out=", 2, "tavrion-batch: --out needs a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    TempDir scratch;
    const ProgramRun run = RunBatch(c.arguments, scratch);
    EXPECT_EQ(run.Status, c.status);
    const std::string& usage = c.status == 0 ? run.Out : run.Err;
    EXPECT_TRUE(usage.starts_with(c.error_start)) << usage;
    EXPECT_NE(usage.find("Usage: tavrion-batch [--out DIR] [COMMAND...]"), std::string::npos);
    EXPECT_NE(usage.find("independence2"), std::string::npos);
    if (c.status != 0) {
      EXPECT_EQ(run.Out, "");  // nothing ran
    }
  }
}

TEST(Batch, AFailedReportStopsTheRunWithExitStatusOneAndTheMessage) {
  TempDir scratch;
  const std::string out = scratch.File("reports");
  std::filesystem::create_directories(Joined(out, "qx_log2.txt"));  // step 2 cannot replace this
  const ProgramRun run = RunBatch("--out " + out + " independence1 resolution", scratch);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out,
            "Experiment 1 (step 1 of 3) in progress...\n"
            "Experiment 1 (step 2 of 3) in progress...\n");
  EXPECT_EQ(run.Err, "tavrion-batch: Cannot replace " + Joined(out, "qx_log2.txt") + ": " +
                         test_support::DirectoryInTheWayReason() + "\n");
  EXPECT_EQ(FileNames(out), (std::vector<std::string>{"qx_log1.txt", "qx_log2.txt"}));
}

TEST(Batch, AnOutputDirectoryThatCannotBeCreatedIsAnError) {
  TempDir scratch;
  test_support::WriteFile(scratch.File("file"), "");
  const ProgramRun run = RunBatch("--out " + Joined(scratch.File("file"), "reports"), scratch);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "");
  EXPECT_TRUE(run.Err.starts_with("tavrion-batch: Cannot create directory " +
                                  Joined(scratch.File("file"), "reports") + ": "))
      << run.Err;
}

}  // namespace
}  // namespace tavrion
