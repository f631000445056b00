#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "FormulaSupport.h"
#include "Logicexperiment1.h"
#include "PlatformExpectations.h"
#include "TestSupport.h"

namespace tavrion {
namespace {

using test_support::FileNames;
using test_support::Interpretation;
using test_support::Lines;
using test_support::ReadFile;
using test_support::ReferenceValue;
using test_support::TempDir;

// One listing read back from a report: its formula, and per row the values of the listed
// variables (the others are 0) and of the formula.
struct ReadListing {
  std::string Formula;
  struct Row {
    std::array<int, 3> Variables;
    int Value;
  };
  std::vector<Row> Rows;
  std::vector<int> Values() const {
    std::vector<int> values;
    for (const Row& row : Rows) {
      values.push_back(row.Value);
    }
    return values;
  }
  bool AllDesignated() const {
    return !Rows.empty() &&
           std::all_of(Rows.begin(), Rows.end(), [](const Row& row) { return row.Value == 2; });
  }
};

// Reads every listing of a report: a header line " A ...  FORMULA " and its rows " 0 1  2".
std::vector<ReadListing> ReadListings(const std::string& report) {
  std::vector<ReadListing> listings;
  size_t variables = 0;
  for (const std::string& line : Lines(report)) {
    for (const std::string_view header : {" A  ", " A B  ", " A B C  "}) {
      if (line.starts_with(header) && line.size() > header.size() + 1) {
        listings.push_back({line.substr(header.size(), line.size() - header.size() - 1), {}});
        variables = header.size() / 2 - 1;
      }
    }
    if (!listings.empty() && line.size() == 2 * variables + 3 && line[1] >= '0' && line[1] <= '2') {
      ReadListing::Row row{{0, 0, 0}, line.back() - '0'};
      for (size_t v = 0; v < variables; ++v) {
        row.Variables[v] = line[2 * v + 1] - '0';
      }
      listings.back().Rows.push_back(row);
    }
  }
  return listings;
}

struct StepTables {
  int Step;
  Interpretation Tables;
};
const StepTables kSteps[] = {
    {1, {ImpTable1, NegTable1}},
    {2, {ImpTable2, NegTable2}},
    {3, {ImpTable3, NegTable3}},
};

class IndependenceExperiment1 : public test_support::StartTables {
 protected:
  std::string RunStep(int step) {
    EXPECT_TRUE(RunIndependenceExperiment1(step, dir_.String()).Ok());
    return ReadFile(dir_.File("qx_log" + std::to_string(step) + ".txt"));
  }
  TempDir dir_;
};

// Every row of every listing holds the value that an evaluator of the test's own gives the
// formula under the step's tables; the bytes around them are the golden test's.
TEST_F(IndependenceExperiment1, EveryListedValueIsTheFormulasValueUnderTheStepsTables) {
  for (const StepTables& step : kSteps) {
    SCOPED_TRACE("step " + std::to_string(step.Step));
    const std::vector<ReadListing> listings = ReadListings(RunStep(step.Step));
    ASSERT_EQ(listings.size(), 15u + 6u + 15u);
    for (const ReadListing& listing : listings) {
      SCOPED_TRACE(listing.Formula);
      ASSERT_FALSE(listing.Rows.empty());
      for (const ReadListing::Row& row : listing.Rows) {
        const auto [a, b, c] = row.Variables;
        EXPECT_EQ(row.Value, ReferenceValue(listing.Formula, step.Tables, a, b, c))
            << "at " << a << ' ' << b << ' ' << c;
      }
    }
  }
}

// Each step shows its axiom independent: exactly the axioms its header names false fail.
TEST_F(IndependenceExperiment1, EachStepFailsExactlyTheAxiomsItsHeaderNames) {
  const std::map<int, std::vector<int>> failing = {{1, {9, 11}}, {2, {10}}, {3, {11}}};
  for (const auto& [step, axioms] : failing) {
    SCOPED_TRACE("step " + std::to_string(step));
    const std::vector<ReadListing> listings = ReadListings(RunStep(step));
    ASSERT_EQ(listings.size(), 15u + 6u + 15u);
    std::vector<int> failed;
    for (int axiom = 1; axiom <= 11; ++axiom) {
      // The four connectives come first, then L1 to L11.
      if (!listings[static_cast<size_t>(3 + axiom)].AllDesignated()) {
        failed.push_back(axiom);
      }
    }
    EXPECT_EQ(failed, axioms);
  }
}

TEST_F(IndependenceExperiment1, EachStepLoadsAWholeTableSet) {
  const std::string first = RunStep(1);
  RunStep(2);
  RunStep(3);
  EXPECT_EQ(ImpTable, ImpTable3);
  EXPECT_EQ(NegTable, NegTable3);
  EXPECT_EQ(RunStep(1), first);
  EXPECT_EQ(FileNames(dir_.Path()), test_support::ReportsOf({"independence1"}));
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
  EXPECT_EQ(listings[0].Values(), std::vector<int>(3, 0));
  EXPECT_EQ(listings[1].Values(), std::vector<int>(9, 0));
  std::vector<int> c_column;
  c_column.reserve(27);
  for (int row = 0; row < 27; ++row) {
    c_column.push_back(row % 3);
  }
  EXPECT_EQ(listings[2].Values(), c_column);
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
