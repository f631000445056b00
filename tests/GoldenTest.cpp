// Every byte of the nine reports, pinned: each command runs through the command table, as the
// window and tavrion-batch run it, into a fresh directory, and each report it writes must equal
// the expected report in tests/golden/ byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "TestSupport.h"

namespace tavrion {
namespace {

using test_support::FileNames;
using test_support::ReadFile;
using test_support::TempDir;

// Where two texts first differ, for a failure a person can act on: the byte offset, the line
// (counted from 1), and that line of each text.
std::string FirstDifference(std::string_view expected, std::string_view actual) {
  const size_t offset = static_cast<size_t>(
      std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first -
      expected.begin());
  const size_t newline = offset == 0 ? std::string_view::npos : expected.rfind('\n', offset - 1);
  const size_t start = newline == std::string_view::npos ? 0 : newline + 1;
  const auto line_of = [start](std::string_view text) {
    if (start >= text.size()) {
      return std::string("(end of file)");
    }
    return std::string(text.substr(start, text.find("\r\n", start) - start));
  };
  const auto line = 1 + std::count(expected.begin(), expected.begin() + start, '\n');
  return "first difference at byte " + std::to_string(offset) + ", line " + std::to_string(line) +
         " (expected " + std::to_string(expected.size()) + " bytes, got " +
         std::to_string(actual.size()) + ")\n  expected: " + line_of(expected) +
         "\n  actual:   " + line_of(actual);
}

struct GoldenCase {
  std::string_view Command;
  std::vector<std::string> Reports;  // sorted as FileNames sorts them
};

const GoldenCase kCases[] = {
    {"independence1", {"qx_log1.txt", "qx_log2.txt", "qx_log3.txt"}},
    {"independence2",
     {"qx_log00.txt", "qx_log01.txt", "qx_log02.txt", "qx_log03.txt", "qx_log04.txt"}},
    {"resolution", {"qx_resol_1.txt"}},
};

// The command's name stands for the case in test output.
void PrintTo(const GoldenCase& golden, std::ostream* out) {
  *out << golden.Command;
}

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, EveryReportOfTheCommandMatchesItsExpectedBytes) {
  const GoldenCase& golden = GetParam();
  const Command* command = FindCommand(golden.Command);
  ASSERT_NE(command, nullptr);
  TempDir dir;
  const ReportStatus status = RunCommand(*command, dir.String(), [](std::string_view) {});
  ASSERT_TRUE(status.Ok()) << status.Message();

  EXPECT_EQ(FileNames(dir.Path()), golden.Reports);
  for (const std::string& name : golden.Reports) {
    const std::string expected = ReadFile(std::string(TAVRION_GOLDEN_DIR) + "/" + name);
    ASSERT_FALSE(expected.empty()) << "no expected report " << name;
    const std::string actual = ReadFile(dir.File(name));
    EXPECT_TRUE(actual == expected) << name << ": " << FirstDifference(expected, actual);
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, Golden, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Command); });

// The commands share the formula engine's writable tables; no report may depend on which
// command ran before, so running them all in the reverse order gives the same bytes.
TEST(Golden, TheReportsDoNotDependOnTheOrderOfTheCommands) {
  TempDir dir;
  for (auto it = std::rbegin(kCases); it != std::rend(kCases); ++it) {
    const ReportStatus status =
        RunCommand(*FindCommand(it->Command), dir.String(), [](std::string_view) {});
    ASSERT_TRUE(status.Ok()) << status.Message();
  }
  for (const GoldenCase& golden : kCases) {
    for (const std::string& name : golden.Reports) {
      const std::string expected = ReadFile(std::string(TAVRION_GOLDEN_DIR) + "/" + name);
      const std::string actual = ReadFile(dir.File(name));
      EXPECT_TRUE(actual == expected) << name << ": " << FirstDifference(expected, actual);
    }
  }
}

}  // namespace
}  // namespace tavrion
