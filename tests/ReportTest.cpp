#include "Report.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>

#include "Platform.h"
#include "PlatformExpectations.h"
#include "TestSupport.h"

namespace tavrion {
namespace {

using test_support::FileNames;
using test_support::Joined;
using test_support::ReadFile;
using test_support::TempDir;
using test_support::WriteFile;

TEST(AppendRecord, FormatsTextsAndNumbersAndCopiesEverythingElse) {
  struct Case {
    std::string_view format;
    std::initializer_list<RecordArg> args;
    std::string_view expected;
  };
  const Case cases[] = {
      {"\r\n A B  %s \r\n", {"A->B"}, "\r\n A B  A->B \r\n"},
      {" %d %d  %d\r\n", {0, 1, 2}, " 0 1  2\r\n"},
      {"Implication variant #%d:\r\n", {-12}, "Implication variant #-12:\r\n"},
      {"--- Resolution Experiment %d (%d) -------",
       {216, 20736},
       "--- Resolution Experiment 216 (20736) -------"},
      {"True: %s\r\n", {""}, "True: \r\n"},
      {"no conversions, a lone % and a trailing %",
       {},
       "no conversions, a lone % and a trailing %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::string out = "kept";
    AppendRecord(out, c.format, c.args);
    EXPECT_EQ(out, "kept" + std::string(c.expected));
  }
}

#ifndef _WIN32  // Windows paths: ReportWindowsTest.cpp
TEST(ReportPaths, JoinTheDirectoryAndTheNumberedName) {
  EXPECT_EQ(ReportPath("/home/u/tavrion", "qx_log%d.txt", 1), "/home/u/tavrion/qx_log1.txt");
  EXPECT_EQ(ReportPath("/home/u/tavrion", "qx_log0%d.txt", 4), "/home/u/tavrion/qx_log04.txt");
  EXPECT_EQ(ReportPath("/home/u/tavrion", "qx_resol_%d.txt", 1), "/home/u/tavrion/qx_resol_1.txt");
  // The root keeps its separator, and the path is used as formed.
  EXPECT_EQ(ReportPath("/", "qx_log%d.txt", 2), "//qx_log2.txt");
  // Without a directory the report goes to the current directory, never to the root.
  EXPECT_EQ(ReportPath("", "qx_log%d.txt", 3), "qx_log3.txt");
}

TEST(ReportPaths, DirectoryOfAPathDropsTheLastNameAndKeepsTheRoot) {
  EXPECT_EQ(platform::DirectoryOfPath("/home/u/tavrion/bin/Tavrion"), "/home/u/tavrion/bin");
  EXPECT_EQ(platform::DirectoryOfPath("/Tavrion"), "/");
  EXPECT_EQ(platform::DirectoryOfPath("Tavrion"), "");
  EXPECT_EQ(platform::DirectoryOfPath(""), "");
}
#endif

TEST(ReportPaths, ReportDirectoryIsTheDirectoryOfThisProgram) {
  const std::filesystem::path directory = ReportDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_TRUE(directory.is_absolute());
  EXPECT_TRUE(std::filesystem::exists(directory /
                                      ("report_test" + std::string(test_support::kProgramSuffix))));
}

TEST(ReportWriter, WritesTheBytesUnchangedAndReplacesAnEarlierFileWhole) {
  TempDir dir;
  const std::string path = dir.File("qx_log1.txt");
  WriteFile(path, std::string(10000, 'x'));

  ReportWriter report(path);
  report.Write("header\r\n");
  report.Print("\r\n %s ", {"title"});
  report.Print("\r\n A  %s \r\n", {"~A"});
  report.Write("\r\n");
  ASSERT_TRUE(report.Commit().Ok());
  // Once committed, the report is finished: later records go nowhere.
  report.Write("late");
  EXPECT_TRUE(report.Commit().Ok());

  EXPECT_EQ(ReadFile(path), "header\r\n\r\n title \r\n A  ~A \r\n\r\n");
  EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"qx_log1.txt"});
}

TEST(ReportWriter, LargeReportsReachTheFileWhole) {
  TempDir dir;
  const std::string path = dir.File("big.txt");
  std::string expected;
  {
    ReportWriter report(path);
    for (int i = 0; i < 50000; ++i) {
      report.Print(" %d\r\n", {i});
      AppendRecord(expected, " %d\r\n", {i});
    }
    ASSERT_TRUE(report.Commit().Ok());
  }
  EXPECT_EQ(ReadFile(path), expected);
}

TEST(ReportWriter, AReportThatIsNotCommittedLeavesTheEarlierFileAndNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.File("qx_log1.txt");
  WriteFile(path, "earlier report");
  {
    ReportWriter report(path);
    report.Write("half a report");
  }
  EXPECT_EQ(ReadFile(path), "earlier report");
  EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"qx_log1.txt"});
}

TEST(ReportWriter, ADirectoryThatCannotHoldFilesIsReportedWithPathAndReason) {
  TempDir dir;
  WriteFile(dir.File("plain-file"), "not a directory");
  const std::string path = Joined(dir.File("plain-file"), "qx_log1.txt");

  ReportWriter report(path);
  EXPECT_TRUE(report.Failed());
  report.Write("dropped");
  const ReportStatus status = report.Commit();
  ASSERT_FALSE(status.Ok());
  EXPECT_EQ(status.Message(), "Cannot create " + path + ": " + test_support::BelowAFileReason());
}

TEST(ReportWriter, ATargetThatCannotBeReplacedIsReportedAndTheTemporaryFileRemoved) {
  TempDir dir;
  const std::string path = dir.File("qx_log1.txt");
  std::filesystem::create_directory(path);  // a directory where the report should go
  WriteFile(Joined(path, "inside"), "kept");

  ReportWriter report(path);
  report.Write("complete report\r\n");
  const ReportStatus status = report.Commit();
  ASSERT_FALSE(status.Ok());
  EXPECT_EQ(status.Message(),
            "Cannot replace " + path + ": " + test_support::DirectoryInTheWayReason());
  EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"qx_log1.txt"});
  EXPECT_EQ(ReadFile(Joined(path, "inside")), "kept");
}

#ifndef _WIN32  // no file size limits there
// Writes a report of 2,000 bytes in a child process whose files may not grow past a few hundred
// bytes, so that writing fails part-way with "File too large". Returns the writer's message.
std::string WriteReportWithFileSizeLimit(const std::string& path) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) {
    return "pipe failed";
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {300, 300};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ReportWriter report(path);
    for (int line = 0; line < 100; ++line) {
      report.Print("\r\n Line %d of a long report.", {line});
    }
    const ReportStatus status = report.Commit();
    const std::string message = status.Ok() ? "ok" : status.Message();
    (void)!::write(pipe_ends[1], message.data(), message.size());
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string message;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    message.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return message;
}

TEST(ReportWriter, AWriteThatFailsPartWayKeepsTheEarlierReportAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.File("qx_log1.txt");
  WriteFile(path, "earlier report");

  EXPECT_EQ(WriteReportWithFileSizeLimit(path), "Cannot write " + path + ": File too large");
  EXPECT_EQ(ReadFile(path), "earlier report");
  EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"qx_log1.txt"});
}
#endif

TEST(ReportWriter, TwoWritersOfOneTargetUseTheirOwnTemporaryFiles) {
  TempDir dir;
  const std::string path = dir.File("qx_log1.txt");
  ReportWriter first(path);
  ReportWriter second(path);
  first.Write("first\r\n");
  second.Write("second\r\n");
  ASSERT_TRUE(second.Commit().Ok());
  ASSERT_TRUE(first.Commit().Ok());
  EXPECT_EQ(ReadFile(path), "first\r\n");
  EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"qx_log1.txt"});
}

}  // namespace
}  // namespace tavrion
