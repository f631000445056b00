#include "Report.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <array>
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "ChildProcess.h"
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

#ifndef _WIN32  // no file-size limits there
// Writes a report of 2,000 bytes in a child process whose files may not grow past a few hundred
// bytes, so that writing fails part-way with "File too large". Returns the writer's message.
std::string WriteReportWithFileSizeLimit(const std::string& path) {
  test_support::ChildOptions options;
  options.BeforeStart = [] {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    const rlimit limit = {300, 300};
    return ::sigaction(SIGXFSZ, &ignore, nullptr) == 0 && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  };
  const test_support::ChildOutcome child = test_support::RunInChild(
      [&path] {
        ReportWriter report(path);
        for (int line = 0; line < 100; ++line) {
          report.Print("\r\n Line %d of a long report.", {line});
        }
        const ReportStatus status = report.Commit();
        std::fputs(status.Ok() ? "ok" : status.Message().c_str(), stdout);
        return 0;
      },
      options);
  EXPECT_EQ(child.SetupError, "");
  EXPECT_EQ(child.Status, 0) << child.Err;
  return child.Out;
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

#ifndef _WIN32  // permission bits, the limits of POSIX paths, and fork: POSIX only
std::string Octal(std::filesystem::perms bits) {
  std::array<char, 16> digits{};
  std::snprintf(digits.data(), digits.size(), "%04o", static_cast<unsigned>(bits));
  return digits.data();
}

TEST(ReportWriter, KeepsThePermissionBitsOfTheReportItReplaces) {
  using std::filesystem::perms;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct Case {
    bool earlier;  // whether a report stands there already
    perms bits;    // the earlier report's bits, or those a new report gets
  };
  const Case cases[] = {
      {true, perms(0600)}, {true, perms(0640)},
      {true, perms(0444)},  // read-only: the rename replaces it all the same
      {true, perms(0755)}, {false, perms(0666 & ~mask)},  // a first report: what the umask leaves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Octal(c.bits));
    TempDir dir;
    const std::string path = dir.File("qx_log1.txt");
    if (c.earlier) {
      WriteFile(path, "earlier report");
      std::filesystem::permissions(path, c.bits);
    }
    ReportWriter report(path);
    report.Write("new report");
    ASSERT_TRUE(report.Commit().Ok());
    EXPECT_EQ(ReadFile(path), "new report");
    EXPECT_EQ(Octal(std::filesystem::status(path).permissions()), Octal(c.bits));
  }
}

// A directory below `base` whose path is exactly `length` characters long, made of names the
// system takes (at most 200 characters each).
std::string DirectoryOfLength(const std::string& base, size_t length) {
  std::string path = base;
  while (path.size() < length) {
    const size_t name = std::min<size_t>(200, length - path.size() - 1);
    path += "/" + std::string(std::max<size_t>(name, 1), 'd');
  }
  std::filesystem::create_directories(path);
  return path;
}

TEST(ReportWriter, AReportWhoseTemporaryNameWouldBeTooLongIsWrittenUnderAShorterOne) {
  struct Case {
    std::string_view what;
    size_t directory_length;  // 0: the fresh directory as it is
    std::string name;
  };
  const Case cases[] = {
      {"a file name near the limit", 0, std::string(250, 'r')},  // a name may have 255 bytes
      {"a path near the limit", 4080, "qx_resol_1.txt"},         // a path may have 4095
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string directory = c.directory_length == 0
                                      ? dir.String()
                                      : DirectoryOfLength(dir.String(), c.directory_length);
    const std::string path = directory + "/" + c.name;
    for (const bool earlier : {false, true}) {
      if (earlier) {
        WriteFile(path, "earlier report");
      }
      ReportWriter report(path);
      report.Write("report\r\n");
      const ReportStatus status = report.Commit();
      EXPECT_TRUE(status.Ok()) << status.Message();
      EXPECT_EQ(ReadFile(path), "report\r\n");
      EXPECT_EQ(FileNames(directory), std::vector<std::string>{c.name});
    }
  }
}

TEST(ReportWriter, ATemporaryNameThatCannotBeMadeToFitIsNamedInTheMessage) {
  TempDir dir;
  // A one-letter name at the very limit of a path leaves no room for any temporary name.
  const std::string path = DirectoryOfLength(dir.String(), 4093) + "/x";
  ASSERT_EQ(path.size(), 4095);
  ReportWriter report(path);
  report.Write("report");
  const ReportStatus status = report.Commit();
  ASSERT_FALSE(status.Ok());
  const std::string start = "Cannot create the temporary file " + path + ".tmp-";
  EXPECT_EQ(status.Message().substr(0, start.size()), start);
  const std::string end = " for " + path + ": File name too long";
  ASSERT_GT(status.Message().size(), end.size());
  EXPECT_EQ(status.Message().substr(status.Message().size() - end.size()), end);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Leaves the temporary file of a report that a process ended without finishing, as a run ended
// by SIGKILL or a power cut does.
void LeaveTemporaryFile(const std::string& path) {
  const test_support::ChildOutcome child = test_support::RunInChild([&path]() -> int {
    ReportWriter report(path);
    report.Write("half a report");
    ::_exit(0);  // no destructor runs
  });
  EXPECT_EQ(child.SetupError, "");
  EXPECT_EQ(child.Status, 0) << child.Err;
}

// True when every "ä" (C3 A4 in UTF-8) of the text is whole.
bool UmlautsAreWhole(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if ((text[i] == '\xC3') != (i + 1 < text.size() && text[i + 1] == '\xA4') ||
        (text[i] == '\xA4' && (i == 0 || text[i - 1] != '\xC3'))) {
      return false;
    }
  }
  return true;
}

TEST(ReportWriter, RemovesTheTemporaryFileAnEndedWriterOfItsReportLeft) {
  std::string umlauts;
  for (int i = 0; i < 124; ++i) {
    umlauts += "\xC3\xA4";
  }
  const std::string names[] = {
      "qx_log1.txt",
      std::string(250, 'r'),  // its temporary name is cut back to 250 bytes
      // 250 bytes each, with the "ä" at odd and at even places: wherever the cut falls in one of
      // them, it falls inside a character.
      "\xC3\xA4" + umlauts,
      "x" + umlauts + "y",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string path = dir.File(name);
    LeaveTemporaryFile(path);
    WriteFile(dir.File("other.txt"), "kept");
    const std::vector<std::string> before = FileNames(dir.Path());
    ASSERT_EQ(before.size(), 2) << "the temporary file and other.txt";
    const std::string& temporary = before[0] == "other.txt" ? before[1] : before[0];
    EXPECT_NE(temporary.find(".tmp-"), std::string::npos);
    EXPECT_LE(temporary.size(), std::max<size_t>(name.size(), 255));
    EXPECT_TRUE(UmlautsAreWhole(temporary)) << temporary;

    ReportWriter report(path);
    report.Write("report");
    ASSERT_TRUE(report.Commit().Ok());
    EXPECT_EQ(FileNames(dir.Path()), (std::vector<std::string>{"other.txt", name}));
  }
}
#endif

// One record: a text for "%s" or a number for "%d".
using Piece = std::variant<std::string, int>;

// The report must hold exactly what the records give one by one, however the pieces fall against
// the writer's buffer (64 KiB).
TEST(ReportWriter, WritesTheBytesOfTheRecordsWhereverItsBufferFills) {
  const std::vector<std::vector<Piece>> cases = {
      {},
      {std::string()},
      {std::string("True: "), std::string("A->(B->A)"), std::string("\r\n")},
      {0, 1, 2, 9, 10, -1, 42, INT_MAX, INT_MIN},
      {std::string(65535, 'a'), std::string("bc"), 7},
      {std::string(65536, 'a'), std::string(65536, 'b')},
      {std::string("x"), std::string(65537, 'c'), std::string("y")},
      {std::string(100000, 'd'), 123, std::string(65000, 'e'), std::string(200, 'f')},
  };
  const TempDir dir;
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE("case " + std::to_string(k));
    const std::string path = dir.File("report" + std::to_string(k) + ".txt");
    std::string expected;
    {
      ReportWriter report(path);
      for (const Piece& piece : cases[k]) {
        if (const auto* text = std::get_if<std::string>(&piece)) {
          report.Write(*text);
          AppendRecord(expected, "%s", {std::string_view(*text)});
        } else {
          report.WriteNumber(std::get<int>(piece));
          AppendRecord(expected, "%d", {std::get<int>(piece)});
        }
      }
      report.Write('!');
      expected += '!';
      const ReportStatus status = report.Commit();
      ASSERT_TRUE(status.Ok()) << status.Message();
    }
    EXPECT_EQ(ReadFile(path), expected);
  }
}

}  // namespace
}  // namespace tavrion
