#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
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

using ImpEntries = std::array<int, 9>;
using NegEntries = std::array<int, 3>;

// One reported negation variant as read back from a report.
struct NegationVariant {
  int Number = 0;
  NegEntries Negation{};
  bool L9 = false;
  bool L10 = false;
  bool L11 = false;
  std::vector<bool> Constructive;  // the verdict of each catalogue entry, in catalogue order
  std::vector<bool> Classical;

  // Everything but the number, which depends on the step's filter.
  bool SameResults(const NegationVariant& other) const {
    return Negation == other.Negation && L9 == other.L9 && L10 == other.L10 && L11 == other.L11 &&
           Constructive == other.Constructive && Classical == other.Classical;
  }
};

// One admitted implication variant with the negation variants reported under it.
struct ImplicationVariant {
  int Number = 0;
  ImpEntries Entries{};
  std::vector<NegationVariant> Negations;
};

constexpr std::string_view kSeparator = "------------------------------------------------";
constexpr std::string_view kEnd = "----------------------The End.---------------------";

// Reads a report back into its variants and checks its layout line by line: an empty first
// line; per admitted implication variant the separator, its number and its entry line; per
// reported negation variant its line, the constructive heading and six verdicts, an empty line,
// the classical heading and fifteen verdicts, one empty line between negation variants and one
// after the last of them; then the end line and the final line end.
class ReportReader {
 public:
  explicit ReportReader(std::string_view bytes) : lines_(Lines(bytes)) {}

  std::optional<std::vector<ImplicationVariant>> Read() {
    std::vector<ImplicationVariant> variants;
    if (!Take("")) {
      return std::nullopt;
    }
    while (Line() == kSeparator) {
      ++at_;
      ImplicationVariant& variant = variants.emplace_back();
      std::smatch match;
      if (!Match(kImplicationNumber, match)) {
        return std::nullopt;
      }
      variant.Number = std::stoi(match[1]);
      if (!Match(kImplicationEntries, match)) {
        return std::nullopt;
      }
      for (size_t k = 0; k < 9; ++k) {
        variant.Entries[k] = match.str(0)[2 * k + 1] - '0';
      }
      while (true) {
        if (!variant.Negations.empty()) {
          if (Line() != "" || !Line(1).starts_with(" Variant #")) {
            break;
          }
          ++at_;
        } else if (!Line().starts_with(" Variant #")) {
          break;
        }
        if (!ReadNegation(variant.Negations.emplace_back())) {
          return std::nullopt;
        }
      }
      if (!variant.Negations.empty() && !Take("")) {
        return std::nullopt;
      }
    }
    if (!Take(kEnd) || !Take("")) {
      return std::nullopt;
    }
    if (at_ != lines_.size()) {
      Fail("the end of the report");
      return std::nullopt;
    }
    return variants;
  }

  const std::string& Error() const { return error_; }

 private:
  inline static const std::regex kImplicationNumber{"Implication variant #([0-9]+):"};
  inline static const std::regex kImplicationEntries{"( [0-2]){9} L1-L8 true\\. "};
  inline static const std::regex kNegation{
      " Variant #([0-9]+)\\. Negation: ([0-2]) ([0-2]) ([0-2])"
      " L9 (not )?true\\. L10 (not )?true\\. L11 (not )?true\\."};
  inline static const std::regex kVerdict{"(True|Not true): (.*)"};

  bool ReadNegation(NegationVariant& variant) {
    std::smatch match;
    if (!Match(kNegation, match)) {
      return false;
    }
    variant.Number = std::stoi(match[1]);
    for (size_t k = 0; k < 3; ++k) {
      variant.Negation[k] = std::stoi(match[k + 2]);
    }
    variant.L9 = !match[5].matched;
    variant.L10 = !match[6].matched;
    variant.L11 = !match[7].matched;
    return Take(" Constructively provable formulas") &&
           ReadVerdicts(ConstructiveFormulas, variant.Constructive) && Take("") &&
           Take(" Classically provable formulas") &&
           ReadVerdicts(ClassicalFormulas, variant.Classical);
  }

  bool ReadVerdicts(const auto& formulas, std::vector<bool>& verdicts) {
    for (const std::string_view formula : formulas) {
      std::smatch match;
      if (!Match(kVerdict, match)) {
        return false;
      }
      if (match.str(2) != formula) {
        return Fail("the verdict on " + std::string(formula));
      }
      verdicts.push_back(match.str(1) == "True");
    }
    return true;
  }

  const std::string& Line(size_t ahead = 0) const {
    static const std::string kPastTheEnd = "<past the end>";
    return at_ + ahead < lines_.size() ? lines_[at_ + ahead] : kPastTheEnd;
  }
  bool Take(std::string_view expected) {
    if (Line() != expected) {
      return Fail("\"" + std::string(expected) + "\"");
    }
    ++at_;
    return true;
  }
  bool Match(const std::regex& pattern, std::smatch& match) {
    if (at_ >= lines_.size() || !std::regex_match(lines_[at_], match, pattern)) {
      return Fail("a line of the form of its kind");
    }
    ++at_;
    return true;
  }
  bool Fail(const std::string& expected) {
    error_ =
        "line " + std::to_string(at_) + ": expected " + expected + ", found \"" + Line() + "\"";
    return false;
  }

  std::vector<std::string> lines_;
  size_t at_ = 0;
  std::string error_;
};

std::vector<ImplicationVariant> ReadReport(const std::string& bytes) {
  ReportReader reader(bytes);
  std::optional<std::vector<ImplicationVariant>> variants = reader.Read();
  if (!variants) {
    ADD_FAILURE() << reader.Error();
    return {};
  }
  return *variants;
}

// The five admitted implication variants, in the order the search meets them.
constexpr std::array<ImpEntries, 5> kAdmitted = {{
    {2, 2, 2, 0, 2, 2, 0, 1, 2},
    {2, 2, 2, 2, 2, 2, 0, 0, 2},
    {2, 2, 2, 2, 2, 2, 0, 1, 2},
    {2, 2, 2, 2, 2, 2, 1, 0, 2},
    {2, 2, 2, 2, 2, 2, 1, 1, 2},
}};

// The tables a run leaves behind: the last implication and negation variants it stored.
constexpr ImpEntries kImpTableAfterRun = {2, 2, 2, 2, 2, 2, 1, 1, 2};
constexpr NegEntries kNegTableAfterRun = {2, 2, 2};

class IndependenceExperiment2 : public ::testing::Test {
 protected:
  // Every test starts from the tables' contents at program start.
  void SetUp() override {
    ImpTable = {2, 2, 2, 2, 2, 2, 0, 1, 2};
    NegTable = {2, 1, 0};
  }

  std::string ReportName(int step) const { return "qx_log0" + std::to_string(step) + ".txt"; }

  std::string RunStep(int step) {
    const ReportStatus status = RunIndependenceExperiment2(step, dir_.String());
    EXPECT_TRUE(status.Ok()) << status.Message();
    return ReadFile(dir_.File(ReportName(step)));
  }

  TempDir dir_;
};

TEST_F(IndependenceExperiment2, EveryStepAdmitsTheSameFiveVariantsAndReportsItsCounts) {
  struct Case {
    int step;
    std::array<size_t, 5> reported;  // negation variants under implication variants 1 to 5
  };
  const Case cases[] = {
      {0, {27, 27, 27, 27, 27}}, {1, {2, 16, 16, 16, 16}}, {2, {2, 1, 1, 1, 1}},
      {3, {1, 0, 0, 0, 0}},      {4, {2, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("step " + std::to_string(c.step));
    const std::string report = RunStep(c.step);
    EXPECT_TRUE(HasOnlyCrLf(report));
    const std::vector<ImplicationVariant> variants = ReadReport(report);
    ASSERT_EQ(variants.size(), kAdmitted.size());
    int negation_number = 0;
    for (size_t v = 0; v < variants.size(); ++v) {
      EXPECT_EQ(variants[v].Number, static_cast<int>(v) + 1);
      EXPECT_EQ(variants[v].Entries, kAdmitted[v]);
      EXPECT_EQ(variants[v].Negations.size(), c.reported[v]) << "implication variant " << v + 1;
      // Negation-variant numbers run on from one implication variant to the next.
      for (const NegationVariant& negation : variants[v].Negations) {
        EXPECT_EQ(negation.Number, ++negation_number);
      }
    }
  }
}

// Reads every reported negation variant as (implication number, negation number, entries).
struct Reported {
  int implication;
  int number;
  NegEntries negation;
  bool operator==(const Reported&) const = default;
};

std::vector<Reported> Flatten(const std::vector<ImplicationVariant>& variants,
                              int only_implication = 0) {
  std::vector<Reported> reported;
  for (const ImplicationVariant& variant : variants) {
    if (only_implication == 0 || variant.Number == only_implication) {
      for (const NegationVariant& negation : variant.Negations) {
        reported.push_back({variant.Number, negation.Number, negation.Negation});
      }
    }
  }
  return reported;
}

void PrintTo(const Reported& r, std::ostream* os) {
  *os << "#" << r.number << " under " << r.implication << ": " << r.negation[0] << ' '
      << r.negation[1] << ' ' << r.negation[2];
}

TEST_F(IndependenceExperiment2, StepsReportTheNamedNegationVariants) {
  struct Case {
    int step;
    int only_implication;  // 0: all of them
    std::vector<Reported> expected;
  };
  const std::vector<Reported> step2 = {
      {1, 1, {2, 2, 1}}, {1, 2, {2, 2, 2}}, {2, 3, {2, 2, 2}},
      {3, 4, {2, 2, 2}}, {4, 5, {2, 2, 2}}, {5, 6, {2, 2, 2}},
  };
  const Case cases[] = {
      {1, 1, {{1, 1, {0, 0, 0}}, {1, 2, {1, 0, 0}}}},
      {2, 0, step2},
      {3, 0, {{1, 1, {2, 0, 0}}}},
      {4, 0, step2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("step " + std::to_string(c.step));
    EXPECT_EQ(Flatten(ReadReport(RunStep(c.step)), c.only_implication), c.expected);
  }
}

// Each step reports exactly the variants of step 0 that its filter admits, with the same
// results and verdicts, numbered anew from 1.
TEST_F(IndependenceExperiment2, EachStepReportsTheStepZeroVariantsItsFilterAdmits) {
  struct Case {
    int step;
    std::function<bool(bool l9, bool l10, bool l11)> reported;
  };
  const Case cases[] = {
      {1, [](bool l9, bool l10, bool) { return !l9 && l10; }},
      {2, [](bool l9, bool l10, bool l11) { return l9 && !l10 && l11; }},
      {3, [](bool l9, bool l10, bool l11) { return l9 && l10 && !l11; }},
      {4, [](bool l9, bool l10, bool) { return l9 && !l10; }},
  };
  const std::vector<ImplicationVariant> all = ReadReport(RunStep(0));
  ASSERT_EQ(all.size(), kAdmitted.size());
  for (const Case& c : cases) {
    SCOPED_TRACE("step " + std::to_string(c.step));
    const std::vector<ImplicationVariant> filtered = ReadReport(RunStep(c.step));
    ASSERT_EQ(filtered.size(), all.size());
    for (size_t v = 0; v < all.size(); ++v) {
      std::vector<NegationVariant> expected;
      for (const NegationVariant& negation : all[v].Negations) {
        if (c.reported(negation.L9, negation.L10, negation.L11)) {
          expected.push_back(negation);
        }
      }
      const std::vector<NegationVariant>& actual = filtered[v].Negations;
      ASSERT_EQ(actual.size(), expected.size()) << "implication variant " << v + 1;
      for (size_t n = 0; n < actual.size(); ++n) {
        EXPECT_TRUE(actual[n].SameResults(expected[n]))
            << "implication variant " << v + 1 << ", negation variant #" << actual[n].Number;
      }
    }
  }
}

// L9, L10 and L11 evaluated from their structure under the given tables, without the formula
// engine: L9 = (A->B)->((A->(~B))->(~A)), L10 = (~A)->(A->B), L11 = Av(~A).
std::array<bool, 3> DirectAxiomResults(const ImpEntries& imp, const NegEntries& neg) {
  const auto implies = [&](int x, int y) { return imp[static_cast<size_t>(3 * x + y)]; };
  const auto negation = [&](int x) { return neg[static_cast<size_t>(x)]; };
  std::array<bool, 3> valid = {true, true, true};
  for (int a = 0; a <= 2; ++a) {
    for (int b = 0; b <= 2; ++b) {
      valid[0] &= implies(implies(a, b), implies(implies(a, negation(b)), negation(a))) == 2;
      valid[1] &= implies(negation(a), implies(a, b)) == 2;
      valid[2] &= std::max(a, negation(a)) == 2;
    }
  }
  return valid;
}

// Step 0 goes through all 27 negation tables under each implication variant, entry 0 outermost;
// its axiom results agree with a direct evaluation, and each verdict is the validity of its
// formula under the variant's tables.
TEST_F(IndependenceExperiment2, StepZeroResultsAgreeWithTheTablesTheyWereFoundUnder) {
  const std::vector<ImplicationVariant> variants = ReadReport(RunStep(0));
  ASSERT_EQ(variants.size(), kAdmitted.size());
  for (const ImplicationVariant& variant : variants) {
    ASSERT_EQ(variant.Negations.size(), 27u);
    for (size_t n = 0; n < 27; ++n) {
      const NegationVariant& negation = variant.Negations[n];
      SCOPED_TRACE("negation variant #" + std::to_string(negation.Number));
      const NegEntries expected_entries = {static_cast<int>(n / 9), static_cast<int>(n / 3 % 3),
                                           static_cast<int>(n % 3)};
      ASSERT_EQ(negation.Negation, expected_entries);
      const std::array<bool, 3> direct = DirectAxiomResults(variant.Entries, negation.Negation);
      EXPECT_EQ(negation.L9, direct[0]);
      EXPECT_EQ(negation.L10, direct[1]);
      EXPECT_EQ(negation.L11, direct[2]);

      ImpTable = variant.Entries;
      NegTable = negation.Negation;
      for (size_t k = 0; k < ConstructiveFormulas.size(); ++k) {
        EXPECT_EQ(negation.Constructive[k], IsValidText(ConstructiveFormulas[k]))
            << ConstructiveFormulas[k];
      }
      for (size_t k = 0; k < ClassicalFormulas.size(); ++k) {
        EXPECT_EQ(negation.Classical[k], IsValidText(ClassicalFormulas[k])) << ClassicalFormulas[k];
      }
    }
  }
}

TEST_F(IndependenceExperiment2, StepThreeReportReadsLineByLine) {
  std::vector<std::string> expected = {
      "",
      std::string(kSeparator),
      "Implication variant #1:",
      " 2 2 2 0 2 2 0 1 2 L1-L8 true. ",
      " Variant #1. Negation: 2 0 0 L9 true. L10 true. L11 not true.",
      " Constructively provable formulas",
      "True: (AvB)->((~A)->B)",
      "True: ((~A)vB)->(A->B)",
      "True: ((~~A)->(~~B))->(~~(A->B))",
      "True: (~~A)->((~A)->A)",
      "True: (Av(~A))->((~~A)->A)",
      "True: ~~((~~A)->A)",
      "",
      " Classically provable formulas",
      "True: (~~(AvB))->((~~A)v(~~B))",
      "True: (~(A&B))->((~A)v(~B))",
      "Not true: (~~A)->A",
      "Not true: ((~B)->(~A))->(A->B)",
      "Not true: ((~A)->B)->((~B)->A)",
      "Not true: ((~~A)->(~~B))->(A->B)",
      "Not true: (A->B)->((~A)vB)",
      "Not true: ((A->B)->B)->(AvB)",
      "Not true: ((A->B)->A)->A",
      "Not true: (~(A&(~B)))->(A->B)",
      "True: (A->B)->((~A->B)->B)",
      "Not true: (~(A->B))->(A&(~B))",
      "Not true: Av(A->B)",
      "True: (A->B)v(B->A)",
      "Not true: (A->B)->(((~A)->(~B))->(B->A))",
      "",
  };
  // The implication variants without a reported negation variant: separator, number and entry
  // line, and straight on to the next separator or the end line.
  const char* const entry_lines[] = {
      " 2 2 2 2 2 2 0 0 2 L1-L8 true. ",
      " 2 2 2 2 2 2 0 1 2 L1-L8 true. ",
      " 2 2 2 2 2 2 1 0 2 L1-L8 true. ",
      " 2 2 2 2 2 2 1 1 2 L1-L8 true. ",
  };
  int number = 2;
  for (const char* entry_line : entry_lines) {
    expected.emplace_back(kSeparator);
    expected.push_back("Implication variant #" + std::to_string(number++) + ":");
    expected.emplace_back(entry_line);
  }
  expected.emplace_back(kEnd);
  expected.emplace_back("");

  const std::string report = RunStep(3);
  EXPECT_TRUE(HasOnlyCrLf(report));
  EXPECT_TRUE(report.ends_with("\r\n"));
  EXPECT_EQ(Lines(report), expected);
}

TEST_F(IndependenceExperiment2, StepsTwoAndFourWriteTheSameBytes) {
  const std::string step2 = RunStep(2);
  EXPECT_FALSE(step2.empty());
  EXPECT_EQ(RunStep(4), step2);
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
    SetUp();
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
