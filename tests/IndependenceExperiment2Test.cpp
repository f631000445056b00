#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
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
using test_support::ReferenceValid;
using test_support::TempDir;

using ImpEntries = std::array<int, 9>;
using NegEntries = std::array<int, 3>;

// One reported negation variant as read back from a report.
struct NegationVariant {
  NegEntries Negation{};
  std::array<bool, 3> Axioms{};                        // L9, L10 and L11 valid
  std::vector<std::pair<std::string, bool>> Verdicts;  // formula and validity, in report order
};

// One admitted implication variant with the negation variants reported under it.
struct ImplicationVariant {
  ImpEntries Entries{};
  std::vector<NegationVariant> Negations;
};

// Reads the variants of a report back from the lines that carry them; which lines stand where
// is the golden test's business.
std::vector<ImplicationVariant> ReadVariants(const std::string& report) {
  std::vector<ImplicationVariant> variants;
  const std::vector<std::string> lines = Lines(report);
  const auto digit = [](const std::string& line, size_t at) { return line[at] - '0'; };
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.starts_with("Implication variant #") && i + 1 < lines.size()) {
      ImplicationVariant& variant = variants.emplace_back();
      for (size_t k = 0; k < 9; ++k) {
        variant.Entries[k] = digit(lines[i + 1], 2 * k + 1);
      }
    } else if (const size_t at = line.find(" Negation: "); at != std::string::npos) {
      if (variants.empty()) {
        ADD_FAILURE() << "a negation variant before any implication variant: " << line;
        return {};
      }
      NegationVariant& negation = variants.back().Negations.emplace_back();
      for (size_t k = 0; k < 3; ++k) {
        negation.Negation[k] = digit(line, at + 11 + 2 * k);
      }
      negation.Axioms = {line.find(" L9 true.") != std::string::npos,
                         line.find(" L10 true.") != std::string::npos,
                         line.find(" L11 true.") != std::string::npos};
    } else if (line.starts_with("True: ") || line.starts_with("Not true: ")) {
      if (variants.empty() || variants.back().Negations.empty()) {
        ADD_FAILURE() << "a verdict before any negation variant: " << line;
        return {};
      }
      const bool valid = line.starts_with("True: ");
      variants.back().Negations.back().Verdicts.emplace_back(line.substr(valid ? 6 : 10), valid);
    }
  }
  return variants;
}

// The tables a run leaves behind: the last implication and negation variants it stored.
constexpr ImpEntries kImpTableAfterRun = {2, 2, 2, 2, 2, 2, 1, 1, 2};
constexpr NegEntries kNegTableAfterRun = {2, 2, 2};

class IndependenceExperiment2 : public test_support::StartTables {
 protected:
  std::string ReportName(int step) const { return "qx_log0" + std::to_string(step) + ".txt"; }

  std::string RunStep(int step) {
    const ReportStatus status = RunIndependenceExperiment2(step, dir_.String());
    EXPECT_TRUE(status.Ok()) << status.Message();
    return ReadFile(dir_.File(ReportName(step)));
  }

  TempDir dir_;
};

// Step 0 reports every variant; done again here by brute force with an evaluator of the test's
// own: of the twelve implication variants ((1,0) over 0 to 2 outermost, then (2,0) and (2,1)
// over 0 and 1) those under which L2, L3 and L8 are valid, and under each all 27 negation
// tables (the entry for 0 outermost) with the validity of L9, L10, L11 and of every catalogue
// formula.
TEST_F(IndependenceExperiment2, StepZeroIsTheWholeSearchDoneAgainByBruteForce) {
  std::vector<ImplicationVariant> expected;
  for (int imp10 = 0; imp10 <= 2; ++imp10) {
    for (int imp20 = 0; imp20 <= 1; ++imp20) {
      for (int imp21 = 0; imp21 <= 1; ++imp21) {
        Interpretation tables{{2, 2, 2, imp10, 2, 2, imp20, imp21, 2}, {}};
        if (!ReferenceValid(Axiom(2), tables) || !ReferenceValid(Axiom(3), tables) ||
            !ReferenceValid(Axiom(8), tables)) {
          continue;
        }
        ImplicationVariant& variant = expected.emplace_back();
        variant.Entries = tables.Imp;
        for (int n = 0; n < 27; ++n) {
          tables.Neg = {n / 9, n / 3 % 3, n % 3};
          NegationVariant& negation = variant.Negations.emplace_back();
          negation.Negation = tables.Neg;
          negation.Axioms = {ReferenceValid(Axiom(9), tables), ReferenceValid(Axiom(10), tables),
                             ReferenceValid(Axiom(11), tables)};
          for (const std::string_view formula : ConstructiveFormulas) {
            negation.Verdicts.emplace_back(formula, ReferenceValid(formula, tables));
          }
          for (const std::string_view formula : ClassicalFormulas) {
            negation.Verdicts.emplace_back(formula, ReferenceValid(formula, tables));
          }
        }
      }
    }
  }
  ASSERT_EQ(expected.size(), 5u);

  const std::vector<ImplicationVariant> reported = ReadVariants(RunStep(0));
  ASSERT_EQ(reported.size(), expected.size());
  for (size_t v = 0; v < expected.size(); ++v) {
    SCOPED_TRACE("implication variant #" + std::to_string(v + 1));
    EXPECT_EQ(reported[v].Entries, expected[v].Entries);
    ASSERT_EQ(reported[v].Negations.size(), expected[v].Negations.size());
    for (size_t n = 0; n < expected[v].Negations.size(); ++n) {
      const NegationVariant& want = expected[v].Negations[n];
      const NegationVariant& got = reported[v].Negations[n];
      SCOPED_TRACE(::testing::PrintToString(want.Negation));
      EXPECT_EQ(got.Negation, want.Negation);
      EXPECT_EQ(got.Axioms, want.Axioms);
      EXPECT_EQ(got.Verdicts, want.Verdicts);
    }
  }
}

TEST_F(IndependenceExperiment2, AStepNumberOutsideZeroToFourReportsEveryVariantLikeStepZero) {
  const std::string step0 = RunStep(0);
  for (const int step : {5, 10, -1}) {
    SCOPED_TRACE("step " + std::to_string(step));
    EXPECT_EQ(RunStep(step), step0);
  }
  EXPECT_EQ(FileNames(dir_.Path()), (std::vector<std::string>{"qx_log0-1.txt", "qx_log00.txt",
                                                              "qx_log010.txt", "qx_log05.txt"}));
}

// The six implication entries a run never sets hold 2 in every table that can stand there, so
// what ran before leaves no trace in the report; a run always leaves its last variants behind.
TEST_F(IndependenceExperiment2, ReportAndFinalTablesDoNotDependOnWhatRanBefore) {
  TempDir other;
  const auto experiment1 = [&](int step) {
    return [&other, step] { ASSERT_TRUE(RunIndependenceExperiment1(step, other.String()).Ok()); };
  };
  const auto experiment2 = [&](int step) {
    return [&other, step] { ASSERT_TRUE(RunIndependenceExperiment2(step, other.String()).Ok()); };
  };
  struct Case {
    const char* before;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"Independence Experiment 1, step 1", experiment1(1)},
      {"Independence Experiment 1, step 2", experiment1(2)},
      {"Independence Experiment 1, step 3", experiment1(3)},
      {"Independence Experiment 2, step 0", experiment2(0)},
      {"Independence Experiment 2, step 3", experiment2(3)},
  };
  const std::string fresh = RunStep(1);
  EXPECT_EQ(ImpTable, kImpTableAfterRun);
  EXPECT_EQ(NegTable, kNegTableAfterRun);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("after ") + c.before);
    LoadStartTables();
    c.run();
    EXPECT_EQ(RunStep(1), fresh);
    EXPECT_EQ(ImpTable, kImpTableAfterRun);
    EXPECT_EQ(NegTable, kNegTableAfterRun);
  }
}

TEST_F(IndependenceExperiment2, ARunWritesOnlyTheThreeVariedImplicationEntries) {
  ImpTable = {1, 0, 1, 0, 0, 1, 0, 0, 0};
  (void)RunStep(3);
  EXPECT_EQ(ImpTable, (ImpEntries{1, 0, 1, 2, 0, 1, 1, 1, 0}));
}

TEST_F(IndependenceExperiment2, AReportThatCannotBeWrittenIsReturnedWithItsPath) {
  const std::string earlier = RunStep(2);

  // A directory below a regular file cannot be written, not even by root.
  const std::string blocked = dir_.File("file");
  test_support::WriteFile(blocked, "");
  ReportStatus status = RunIndependenceExperiment2(2, blocked);
  ASSERT_FALSE(status.Ok());
  EXPECT_EQ(status.Message(), "Cannot create " + test_support::Joined(blocked, "qx_log02.txt") +
                                  ": " + test_support::BelowAFileReason());

  // A directory standing where the report should go: the whole run is written, then refused.
  const std::string taken = dir_.File(ReportName(3));
  std::filesystem::create_directory(taken);
  status = RunIndependenceExperiment2(3, dir_.String());
  ASSERT_FALSE(status.Ok());
  EXPECT_EQ(status.Message(),
            "Cannot replace " + taken + ": " + test_support::DirectoryInTheWayReason());

  EXPECT_EQ(ReadFile(dir_.File(ReportName(2))), earlier);
  EXPECT_EQ(FileNames(dir_.Path()),
            (std::vector<std::string>{"file", "qx_log02.txt", "qx_log03.txt"}));
}

TEST_F(IndependenceExperiment2, WriteVerdictNamesTheFormulaAfterItsValidity) {
  const std::string path = dir_.File("verdicts.txt");
  {
    ReportWriter report(path);
    WriteVerdict(report, "A->(B->A)");
    WriteVerdict(report, "Av(~A)");
    NegTable = {2, 2, 2};  // now ~A is always 2, and so is Av(~A)
    WriteVerdict(report, "Av(~A)");
    ASSERT_TRUE(report.Commit().Ok());
  }
  EXPECT_EQ(ReadFile(path), "True: A->(B->A)\r\nNot true: Av(~A)\r\nTrue: Av(~A)\r\n");
}

}  // namespace
}  // namespace tavrion
