#include "Formula.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "FormulaSupport.h"
#include "Texts.h"

namespace tavrion {
namespace {

// Every test starts from the tables the program starts with.
class Formula : public test_support::StartTables {};

TEST_F(Formula, SplitFindsTheFirstConnectiveOutsideParenthesesAndTrimsTheParts) {
  struct Case {
    std::string_view text;
    FormulaKind kind;
    std::string_view left;
    std::string_view right;
  };
  const Case cases[] = {
      {"A", FormulaKind::Atom, "A", ""},
      {"D", FormulaKind::Atom, "D", ""},
      {"~A", FormulaKind::Negation, "A", ""},
      {"A~B", FormulaKind::Negation, "B", ""},
      {"A->B", FormulaKind::Implication, "A", "B"},
      {"(A->B)->B", FormulaKind::Implication, "A->B", "B"},
      {"(A->B)", FormulaKind::Negation, "", ""},
      {"A&BvC", FormulaKind::Conjunction, "A", "BvC"},
      {"AvB&C", FormulaKind::Disjunction, "A", "B&C"},
      {"A->B->C", FormulaKind::Implication, "A", "B->C"},
      {"~A->B", FormulaKind::Negation, "A->B", ""},
      {"(~A)->B", FormulaKind::Implication, "~A", "B"},
      // Trimming removes one "(" and one ")" independently of each other.
      {"~~((~~A)->A)", FormulaKind::Negation, "~((~~A)->A", ""},
      {"~((~~A)->A", FormulaKind::Negation, "(~~A)->A", ""},
      {"(A&B)->(AvB)", FormulaKind::Implication, "A&B", "AvB"},
      // The character after "-" is skipped unread, whatever it is.
      {"A-B", FormulaKind::Implication, "A", ""},
      {"A-", FormulaKind::Implication, "A", ""},
      // A depth below zero is not corrected, and trimming looks only at the ends.
      {")A(&B", FormulaKind::Conjunction, ")A(", "B"},
      {"", FormulaKind::Negation, "", ""},
      {"AB", FormulaKind::Negation, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const MyFormula formula(c.text);
    const FormulaParts parts = formula.Split();
    EXPECT_EQ(parts.Kind, c.kind);
    EXPECT_EQ(parts.Left, c.left);
    EXPECT_EQ(parts.Right, c.right);
  }
}

TEST_F(Formula, EvaluatesUnderTheStartTables) {
  struct Case {
    std::string_view text;
    int a, b, c;
    int expected;
  };
  const Case cases[] = {
      {"A", 1, 2, 0, 1},       {"B", 1, 2, 0, 2},
      {"C", 1, 2, 0, 0},       {"C", 0, 0, 2, 2},
      {"D", 2, 2, 2, 0},       {"~A", 0, 0, 0, 2},
      {"~A", 1, 0, 0, 1},      {"~A", 2, 0, 0, 0},
      {"Av(~A)", 0, 0, 0, 2},  {"Av(~A)", 1, 0, 0, 1},
      {"Av(~A)", 2, 0, 0, 2},  {"~A->B", 1, 0, 0, 0},  // the negation of A->B, which is 2
      {"(~A)->B", 1, 0, 0, 2},                         // ~A is 1, and 1->0 is 2
      {"A&BvC", 0, 0, 2, 0},   {"AvB&C", 2, 0, 0, 2},
      {"A->B->C", 0, 0, 0, 2}, {"A&B", 2, 1, 0, 1},
      {"AvB", 0, 1, 0, 1},     {"A->B", 2, 1, 0, 1},
      {"A->B", 2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.a) + std::to_string(c.b) +
                 std::to_string(c.c));
    EXPECT_EQ(MyFormula(c.text).Evaluate(c.a, c.b, c.c), c.expected);
  }
}

TEST_F(Formula, DoubleNegatedImplicationIsTwoForEveryValue) {
  const MyFormula f("~~((~~A)->A)");
  for (int a = 0; a <= 2; ++a) {
    EXPECT_EQ(f.Evaluate(a, 0, 0), 2) << "A = " << a;
  }
}

TEST_F(Formula, ValidityUnderTheStartTables) {
  EXPECT_FALSE(MyFormula("Av(~A)").IsValid());
  EXPECT_TRUE(MyFormula("A->(B->A)").IsValid());
  EXPECT_TRUE(IsValidText("(A->B)->((~A->B)->B)"));
  EXPECT_FALSE(IsValidText("A"));
}

TEST_F(Formula, TablesAreReadAtEveryLookup) {
  const MyFormula f("(A->B)->((~A->B)->B)");
  ImpTable = {2, 2, 2, 0, 2, 2, 0, 1, 2};
  NegTable = {2, 2, 1};
  EXPECT_EQ(f.Evaluate(0, 0, 0), 0);
  EXPECT_FALSE(f.IsValid());

  const MyFormula implication("A->B");
  ImpTable = ImpTable1;
  EXPECT_EQ(implication.Evaluate(1, 0, 0), 2);
  ImpTable[3] = 0;  // (1,0)
  EXPECT_EQ(implication.Evaluate(1, 0, 0), 0);
  EXPECT_EQ(implication.Evaluate(1, 1, 0), 2);  // other entries untouched
}

TEST_F(Formula, ValidityChecksAll27AssignmentsWithCInnermost) {
  // C alone is 2 only where C = 2: invalid. C v ~C under the start tables fails at C = 1.
  EXPECT_FALSE(IsValidText("Cv(~C)"));
  // Valid only when no row is below 2: make every implication 2.
  ImpTable = {2, 2, 2, 2, 2, 2, 2, 2, 2};
  EXPECT_TRUE(IsValidText("A->C"));
  ImpTable[5] = 1;  // (1,2): reached only in the rows with A = 1 and C = 2
  EXPECT_FALSE(IsValidText("A->C"));
}

TEST_F(Formula, TextsOutsideTheReadingRulesTerminateWithAFixedValue) {
  // The empty text and the parts "(" and ")" read as 0; a text without a connective at depth 0
  // is the negation of the empty text.
  struct Case {
    std::string text;
    int expected;
  };
  const Case cases[] = {
      {"", 0},
      {"(", 0},
      {")", 0},
      {"(A->B)", 2},  // NegTable[0]
      {"((A))", 2},
      {"AB", 2},
      {"~", 0},  // any one character other than a variable is the constant 0
      {"-", 0},
      {"&", 0},
      {"--", 2},        // an implication of two empty parts: ImpTable[0]
      {"~~~~~~~~", 2},  // seven negations of the atom "~"
      {std::string(2000, '('), 2},
      {std::string(2000, ')'), 2},
      {std::string(2000, '~') + "A", 2},  // even number of negations of A = 2 under 2 1 0
      {std::string(1000, '(') + "A" + std::string(1000, ')'), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    const MyFormula f(c.text);
    EXPECT_EQ(f.Evaluate(2, 2, 2), c.expected);
    for (int a = 0; a <= 2; ++a) {
      const int value = f.Evaluate(a, 1, 0);
      EXPECT_GE(value, 0);
      EXPECT_LE(value, 2);
    }
  }
}

TEST_F(Formula, AllRowsAtOnceGiveTheValuesOfTheRowByRowEvaluation) {
  // Texts inside and outside the reading rules, under tables that make every entry matter.
  std::vector<std::string> texts = {"A",
                                    "B",
                                    "C",
                                    "D",
                                    "",
                                    "(",
                                    "~A",
                                    "A&BvC",
                                    "AvB&C",
                                    "A->B->C",
                                    "~A->B",
                                    "(~A)->B",
                                    "~~((~~A)->A)",
                                    "(A->B)",
                                    "A~B",
                                    "A-",
                                    "--",
                                    ")A(&B",
                                    "~~~~~~~~",
                                    "Cv(~C)",
                                    std::string(300, '~') + "B",
                                    std::string(300, '(') + "C"};
  texts.insert(texts.end(), kAxioms.begin(), kAxioms.end());
  texts.insert(texts.end(), ConstructiveFormulas.begin(), ConstructiveFormulas.end());
  texts.insert(texts.end(), ClassicalFormulas.begin(), ClassicalFormulas.end());
  std::vector<std::pair<BinaryTable, UnaryTable>> tables = {
      {kStartImpTable, kStartNegTable}, {ImpTable2, NegTable2}, {ImpTable3, NegTable3}};
  unsigned seed = 12345;
  for (int k = 0; k < 20; ++k) {
    std::pair<BinaryTable, UnaryTable> random;
    for (int& entry : random.first) {
      entry = static_cast<int>((seed = seed * 1103515245 + 12345) >> 16) % 3;
    }
    for (int& entry : random.second) {
      entry = static_cast<int>((seed = seed * 1103515245 + 12345) >> 16) % 3;
    }
    tables.push_back(random);
  }
  for (const auto& [imp, neg] : tables) {
    ImpTable = imp;
    NegTable = neg;
    for (const std::string& text : texts) {
      SCOPED_TRACE(text.substr(0, 40));
      const RowValues rows = MyFormula(text).EvaluateRows();
      bool all_designated = true;
      uint32_t twos = 0;
      for (int a = 0; a <= 2; ++a) {
        for (int b = 0; b <= 2; ++b) {
          for (int c = 0; c <= 2; ++c) {
            const int value = EvaluateText(text, a, b, c);
            ASSERT_EQ(rows.At(a, b, c), value) << "at " << a << b << c;
            all_designated = all_designated && value == 2;
            twos |= value == 2 ? uint32_t{1} << RowValues::Row(a, b, c) : 0;
          }
        }
      }
      EXPECT_EQ(rows.RowsWith(2), twos);
      EXPECT_EQ(rows.RowsWith(0) | rows.RowsWith(1) | rows.RowsWith(2), RowValues::kAllRows);
      EXPECT_EQ(IsValidText(text), all_designated);
    }
  }
}

}  // namespace
}  // namespace tavrion
