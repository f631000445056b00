#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "PlatformExpectations.h"
#include "Resolutionexperiment1.h"
#include "TestSupport.h"

namespace tavrion {
namespace {

using test_support::Lines;
using test_support::ReadFile;
using test_support::TempDir;

// The twelve two-literal clauses over A, B and C in enumeration order: the signs of A, B and C,
// and the clause as the report writes it.
struct Triple {
  std::array<int, 3> signs;
  std::string_view text;
};
constexpr std::array<Triple, 12> kTriples = {{
    {{-1, -1, 0}, "~1v~2"},
    {{-1, 0, -1}, "~1v~3"},
    {{-1, 0, 1}, "~1v3"},
    {{-1, 1, 0}, "~1v2"},
    {{0, -1, -1}, "~2v~3"},
    {{0, -1, 1}, "~2v3"},
    {{0, 1, -1}, "~3v2"},
    {{0, 1, 1}, "2v3"},
    {{1, -1, 0}, "~2v1"},
    {{1, 0, -1}, "~3v1"},
    {{1, 0, 1}, "1v3"},
    {{1, 1, 0}, "1v2"},
}};

// The number of the choice of triples t1 to t4 (each 1 to 12) among all 12^4 choices.
int ChoiceNumber(int t1, int t2, int t3, int t4) {
  return (t1 - 1) * 1728 + (t2 - 1) * 144 + (t3 - 1) * 12 + t4;
}

// The triples (0 to 11) of a choice number.
std::array<size_t, 4> TriplesOf(int choice) {
  const int n = choice - 1;
  return {static_cast<size_t>(n / 1728), static_cast<size_t>(n / 144 % 12),
          static_cast<size_t>(n / 12 % 12), static_cast<size_t>(n % 12)};
}

// One reported block: its number, its choice number and its clause list.
struct Block {
  int Number = 0;
  int Choice = 0;
  std::vector<std::string> Clauses;
};

// The report of one run, written once for the whole test program.
const std::string& Report() {
  static const std::string report = [] {
    TempDir dir;
    const ReportStatus status = RunResolutionExperiment(dir.String());
    EXPECT_TRUE(status.Ok()) << status.Message();
    return ReadFile(dir.File("qx_resol_1.txt"));
  }();
  return report;
}

// Reads the blocks of a report back from the lines that carry them: each block header with its
// number and choice number, and the clause lines after it. Where the lines stand is the golden
// test's business.
std::vector<Block> ReadBlocks(const std::string& report) {
  static const std::regex kBlockHeader{"--- Resolution Experiment ([0-9]+) \\(([0-9]+)\\) -------"};
  std::vector<Block> blocks;
  std::smatch match;
  for (const std::string& line : Lines(report)) {
    if (std::regex_match(line, match, kBlockHeader)) {
      blocks.push_back({std::stoi(match[1]), std::stoi(match[2]), {}});
    } else if (line.starts_with(" Clause: ") && !blocks.empty()) {
      blocks.back().Clauses.push_back(line.substr(9));
    }
  }
  return blocks;
}

// Whether some assignment of A, B and C satisfies every clause of the choice.
bool Satisfiable(const std::array<size_t, 4>& choice) {
  for (int assignment = 0; assignment < 8; ++assignment) {
    const auto satisfied = [&](size_t t) {
      for (size_t v = 0; v < 3; ++v) {
        const bool value = (assignment >> v & 1) != 0;
        const int sign = kTriples[t].signs[v];
        if ((sign > 0 && value) || (sign < 0 && !value)) {
          return true;
        }
      }
      return false;
    };
    if (std::all_of(choice.begin(), choice.end(), satisfied)) {
      return true;
    }
  }
  return false;
}

// The blocks are exactly the ordered choices of four distinct clauses that no assignment
// satisfies: resolution is complete for refutation, so every such set is refuted, and sound,
// so no other one is.
TEST(ResolutionExperiment, ReportedChoicesAreExactlyTheUnsatisfiableOnes) {
  std::vector<int> unsatisfiable;
  std::set<std::set<size_t>> unordered;
  for (size_t t1 = 0; t1 < 12; ++t1) {
    for (size_t t2 = 0; t2 < 12; ++t2) {
      for (size_t t3 = 0; t3 < 12; ++t3) {
        for (size_t t4 = 0; t4 < 12; ++t4) {
          const std::set<size_t> distinct = {t1, t2, t3, t4};
          if (distinct.size() == 4 && !Satisfiable({t1, t2, t3, t4})) {
            unsatisfiable.push_back(ChoiceNumber(static_cast<int>(t1) + 1, static_cast<int>(t2) + 1,
                                                 static_cast<int>(t3) + 1,
                                                 static_cast<int>(t4) + 1));
            unordered.insert(distinct);
          }
        }
      }
    }
  }
  ASSERT_EQ(unsatisfiable.size(), 216u);
  ASSERT_EQ(unordered.size(), 9u);

  // In the order of the choices, numbered from 1.
  std::vector<int> reported;
  int number = 0;
  for (const Block& block : ReadBlocks(Report())) {
    reported.push_back(block.Choice);
    EXPECT_EQ(block.Number, ++number);
  }
  EXPECT_EQ(reported, unsatisfiable);
}

// Each block lists its four chosen clauses first, in the order chosen, then what saturation
// appended, all distinct; the last completes the contradiction: the empty clause, or a unit
// whose complement comes before it.
TEST(ResolutionExperiment, EachBlockListsItsChoiceThenTheClausesDerivedUpToTheContradiction) {
  for (const Block& block : ReadBlocks(Report())) {
    SCOPED_TRACE("block " + std::to_string(block.Number));
    ASSERT_GT(block.Clauses.size(), 4u);
    const std::array<size_t, 4> choice = TriplesOf(block.Choice);
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(block.Clauses[k], kTriples[choice[k]].text);
    }
    const std::set<std::string> distinct(block.Clauses.begin(), block.Clauses.end());
    EXPECT_EQ(distinct.size(), block.Clauses.size());

    const std::string& last = block.Clauses.back();
    if (last != "empty") {
      ASSERT_TRUE(std::regex_match(last, std::regex("~?[1-3]"))) << last;
      const std::string complement = last[0] == '~' ? last.substr(1) : "~" + last;
      EXPECT_NE(std::find(block.Clauses.begin(), block.Clauses.end() - 1, complement),
                block.Clauses.end() - 1)
          << last;
    }
  }
}

TEST(ResolutionExperiment, AReportThatCannotBeCreatedIsReturnedWithItsPath) {
  TempDir dir;
  const std::string blocked = dir.File("file");
  test_support::WriteFile(blocked, "");
  const ReportStatus status = RunResolutionExperiment(blocked);
  ASSERT_FALSE(status.Ok());
  EXPECT_EQ(status.Message(), "Cannot create " + test_support::Joined(blocked, "qx_resol_1.txt") +
                                  ": " + test_support::BelowAFileReason());
}

}  // namespace
}  // namespace tavrion
