// Every byte of the nine reports, pinned: each command runs through the command table, as the
// window and tavrion-batch run it, into a fresh directory, and each report it writes must equal
// the expected report in tests/golden/ byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "TestSupport.h"

namespace tavrion {
namespace {

using test_support::CommandReports;
using test_support::FileNames;
using test_support::kCommandReports;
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

class Golden : public ::testing::TestWithParam<CommandReports> {};

TEST_P(Golden, EveryReportOfTheCommandMatchesItsExpectedBytes) {
  const CommandReports& golden = GetParam();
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

INSTANTIATE_TEST_SUITE_P(Commands, Golden, ::testing::ValuesIn(kCommandReports),
                         [](const auto& info) { return std::string(info.param.Command); });

// The commands share the formula engine's writable tables; no report may depend on which
// command ran before, so running them all in the reverse order gives the same bytes.
TEST(Golden, TheReportsDoNotDependOnTheOrderOfTheCommands) {
  TempDir dir;
  const std::vector<CommandReports> reversed(kCommandReports.rbegin(), kCommandReports.rend());
  for (const CommandReports& command : reversed) {
    const ReportStatus status =
        RunCommand(*FindCommand(command.Command), dir.String(), [](std::string_view) {});
    ASSERT_TRUE(status.Ok()) << status.Message();
  }
  // The three commands write the nine reports and nothing else, and each has its expected file.
  EXPECT_EQ(FileNames(dir.Path()), FileNames(TAVRION_GOLDEN_DIR));
  for (const CommandReports& golden : kCommandReports) {
    for (const std::string& name : golden.Reports) {
      const std::string expected = ReadFile(std::string(TAVRION_GOLDEN_DIR) + "/" + name);
      const std::string actual = ReadFile(dir.File(name));
      EXPECT_TRUE(actual == expected) << name << ": " << FirstDifference(expected, actual);
    }
  }
}

}  // namespace
}  // namespace tavrion
