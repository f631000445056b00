#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Logicexperiment1.h"
#include "PlatformExpectations.h"
#include "TestSupport.h"

namespace tavrion {
namespace {

using test_support::FileNames;
using test_support::HasOnlyCrLf;
using test_support::Lines;
using test_support::ReadFile;
using test_support::TempDir;

// One listing read back from a report: its formula and the value column of its rows.
struct ReadListing {
  std::string Formula;
  std::vector<int> Values;
  bool AllDesignated() const {
    for (const int v : Values) {
      if (v != 2) {
        return false;
      }
    }
    return !Values.empty();
  }
};

// Reads every listing of a report: a header line " A ...  FORMULA " and its rows.
std::vector<ReadListing> ReadListings(const std::string& report) {
  std::vector<ReadListing> listings;
  for (const std::string& line : Lines(report)) {
    for (const std::string_view header : {" A  ", " A B  ", " A B C  "}) {
      if (line.starts_with(header) && line.size() > header.size() + 1) {
        listings.push_back({line.substr(header.size(), line.size() - header.size() - 1), {}});
      }
    }
    if (!listings.empty() && line.size() >= 5 && line[0] == ' ' && line[1] >= '0' &&
        line[1] <= '2') {
      listings.back().Values.push_back(line.back() - '0');
    }
  }
  return listings;
}

class IndependenceExperiment1 : public ::testing::Test {
 protected:
  void SetUp() override {
    ImpTable = ImpTable1;
    NegTable = NegTable1;
  }
  std::string RunStep(int step) {
    EXPECT_TRUE(RunIndependenceExperiment1(step, dir_.String()).Ok());
    return ReadFile(dir_.File("qx_log" + std::to_string(step) + ".txt"));
  }
  TempDir dir_;
};

// The 1-based numbers of the listings first .. first + count - 1 that are 2 in every row.
std::vector<int> ValidEntries(const std::vector<ReadListing>& listings, size_t first,
                              size_t count) {
  std::vector<int> valid;
  for (size_t i = 0; i < count; ++i) {
    if (listings[first + i].AllDesignated()) {
      valid.push_back(static_cast<int>(i) + 1);
    }
  }
  return valid;
}

TEST_F(IndependenceExperiment1, ListsTheConnectivesAxiomsAndCataloguesInOrder) {
  std::vector<std::string> expected = {"~A", "A->B", "A&B", "AvB"};
  expected.insert(expected.end(), Axioms.begin(), Axioms.end());
  expected.insert(expected.end(), ConstructiveFormulas.begin(), ConstructiveFormulas.end());
  expected.insert(expected.end(), ClassicalFormulas.begin(), ClassicalFormulas.end());
  std::vector<std::string> listed;
  for (const ReadListing& listing : ReadListings(RunStep(1))) {
    listed.push_back(listing.Formula);
  }
  EXPECT_EQ(listed, expected);
}

// Which axioms and catalogue entries are 2 in every row under each step's interpretation.
TEST_F(IndependenceExperiment1, EachStepMakesExactlyTheExpectedFormulasValid) {
  struct Case {
    int step;
    std::vector<int> valid_axioms;
    std::vector<int> valid_constructive;
    std::vector<int> valid_classical;
  };
  const Case cases[] = {
      {1, {1, 2, 3, 4, 5, 6, 7, 8, 10}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 6, 8, 9, 10, 11, 12, 13, 14}},
      {2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11}, {}, {1, 2, 7, 14}},
      {3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6}, {1, 2, 11, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("step " + std::to_string(c.step));
    const std::vector<ReadListing> listings = ReadListings(RunStep(c.step));
    ASSERT_EQ(listings.size(), 15u + 6u + 15u);
    EXPECT_EQ(ValidEntries(listings, 0, 4), std::vector<int>{});  // no connective is valid
    EXPECT_EQ(ValidEntries(listings, 4, 11), c.valid_axioms);
    EXPECT_EQ(ValidEntries(listings, 15, 6), c.valid_constructive);
    EXPECT_EQ(ValidEntries(listings, 21, 15), c.valid_classical);
  }
}

TEST_F(IndependenceExperiment1, FailingAxiomsFailInTheExpectedRows) {
  const auto values_of = [](const std::vector<ReadListing>& listings, int axiom) {
    return listings[static_cast<size_t>(3 + axiom)].Values;
  };
  const std::vector<ReadListing> step1 = ReadListings(RunStep(1));
  EXPECT_EQ(values_of(step1, 9), (std::vector<int>{2, 2, 2, 1, 1, 1, 2, 2, 2}));
  EXPECT_EQ(values_of(step1, 11), (std::vector<int>{2, 1, 2}));
  EXPECT_EQ(step1[0].Values, (std::vector<int>{2, 1, 0}));  // the negation table itself

  const std::vector<ReadListing> step2 = ReadListings(RunStep(2));
  EXPECT_EQ(values_of(step2, 10), (std::vector<int>{2, 2, 2, 0, 2, 2, 0, 2, 2}));

  const std::vector<ReadListing> step3 = ReadListings(RunStep(3));
  EXPECT_EQ(values_of(step3, 11), (std::vector<int>{2, 1, 2}));
  EXPECT_EQ(step3[0].Values, (std::vector<int>{2, 0, 0}));
}

TEST_F(IndependenceExperiment1, ReportLayout) {
  const std::string report = RunStep(1);
  EXPECT_TRUE(HasOnlyCrLf(report));
  ASSERT_TRUE(report.ends_with("\r\n"));
  const std::vector<std::string> lines = Lines(report);
  const std::vector<std::string> start = {
      "Independence of L9 from L1-L8,L10 (L1-L8,L10 - true, L9,L11 - not)",
      "",
      " Negation truth table ",
      " A  ~A ",
      " 0  2",
      " 1  1",
      " 2  0",
      "",
      " Implication truth table ",
      " A B  A->B ",
      " 0 0  2",
      " 0 1  2",
      " 0 2  2",
      " 1 0  2",
      " 1 1  2",
      " 1 2  2",
      " 2 0  0",
      " 2 1  1",
      " 2 2  2",
      "",
      " Conjunction truth table ",
  };
  ASSERT_GT(lines.size(), start.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + start.size()), start);

  // Axiom L2 lists three variables, C fastest.
  const auto l2 = std::find(lines.begin(), lines.end(), " Axiom L2 ");
  ASSERT_NE(l2, lines.end());
  EXPECT_EQ(l2[1], " A B C  (A->(B->C))->((A->B)->(A->C)) ");
  EXPECT_EQ(l2[2], " 0 0 0  2");
  EXPECT_EQ(l2[3], " 0 0 1  2");
  EXPECT_EQ(l2[28], " 2 2 2  2");
  EXPECT_EQ(l2[29], "");

  // The catalogues: a heading after one empty line, then untitled listings one empty line
  // apart.
  const auto constructive =
      std::find(lines.begin(), lines.end(), " Constructively provable formulas");
  ASSERT_NE(constructive, lines.end());
  EXPECT_EQ(constructive[-1], "");
  EXPECT_EQ(constructive[-2], " 2  2");  // the last row of L11
  EXPECT_EQ(constructive[1], "");
  EXPECT_EQ(constructive[2], " A B  (AvB)->((~A)->B) ");
  EXPECT_EQ(constructive[12], "");
  EXPECT_EQ(constructive[13], " A B  ((~A)vB)->(A->B) ");
  const auto classical = std::find(lines.begin(), lines.end(), " Classically provable formulas");
  ASSERT_NE(classical, lines.end());
  EXPECT_EQ(classical[-1], "");
  EXPECT_EQ(classical[2], " A B  (~~(AvB))->((~~A)v(~~B)) ");
  EXPECT_EQ(lines[lines.size() - 2], " 2 2  2");  // the last row of the last classical formula
  EXPECT_EQ(lines.back(), "");
}

TEST_F(IndependenceExperiment1, EachStepLoadsAWholeTableSet) {
  const std::string first = RunStep(1);
  RunStep(2);
  RunStep(3);
  EXPECT_EQ(ImpTable, ImpTable3);
  EXPECT_EQ(NegTable, NegTable3);
  EXPECT_EQ(RunStep(1), first);
  EXPECT_EQ(FileNames(dir_.Path()),
            (std::vector<std::string>{"qx_log1.txt", "qx_log2.txt", "qx_log3.txt"}));
}

TEST_F(IndependenceExperiment1, OtherStepNumbersUseTheTablesAsTheyStandAndWriteNoHeader) {
  const std::string step3 = RunStep(3);
  const std::string step7 = RunStep(7);
  const size_t header_end = step3.find("\r\n") + 2;
  EXPECT_EQ(step7, step3.substr(header_end));
  EXPECT_TRUE(step7.starts_with("\r\n Negation truth table \r\n"));
  EXPECT_EQ(ImpTable, ImpTable3);
}

TEST_F(IndependenceExperiment1, ListingsEvaluateUnlistedVariablesAsZero) {
  const std::string path = dir_.File("listing.txt");
  {
    ReportWriter report(path);
    WriteTruthTable1(report, "", "B");
    WriteTruthTable2(report, "", "C");
    WriteTruthTable3(report, "Title", "C");
    ASSERT_TRUE(report.Commit().Ok());
  }
  const std::vector<ReadListing> listings = ReadListings(ReadFile(path));
  ASSERT_EQ(listings.size(), 3u);
  EXPECT_EQ(listings[0].Values, std::vector<int>(3, 0));
  EXPECT_EQ(listings[1].Values, std::vector<int>(9, 0));
  std::vector<int> c_column;
  c_column.reserve(27);
  for (int row = 0; row < 27; ++row) {
    c_column.push_back(row % 3);
  }
  EXPECT_EQ(listings[2].Values, c_column);
  EXPECT_TRUE(ReadFile(path).starts_with("\r\n A  B \r\n 0  0\r\n"));
  EXPECT_NE(ReadFile(path).find("\r\n Title \r\n A B C  C \r\n"), std::string::npos);
}

TEST_F(IndependenceExperiment1, AReportThatCannotBeCreatedIsReturnedWithPathAndReason) {
  // A directory below a regular file cannot be written, not even by root.
  const std::string blocked = dir_.File("file");
  test_support::WriteFile(blocked, "");
  const ReportStatus status = RunIndependenceExperiment1(2, blocked);
  ASSERT_FALSE(status.Ok());
  EXPECT_EQ(status.Message(), "Cannot create " + test_support::Joined(blocked, "qx_log2.txt") +
                                  ": " + test_support::BelowAFileReason());
}

}  // namespace
}  // namespace tavrion
