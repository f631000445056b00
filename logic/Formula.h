// The formula engine: propositional formulas over A, B and C, kept as nothing but their text, and
// evaluated in a three-valued logic (values 0, 1, 2; 2 is the only designated value) whose
// connectives are given by the truth tables below.
//
//   tavrion::MyFormula f("A->(B->A)");
//   int value = f.Evaluate(1, 0, 0);             // one row: looks up ImpTable twice
//   tavrion::RowValues rows = f.EvaluateRows();  // all 27 rows in one pass over the text
//   bool valid = f.IsValid();                    // 2 under all 27 assignments?
//
// The engine builds no tree and caches nothing: each evaluation splits the text at its main
// connective and evaluates the parts, which are views into the same text, so an evaluation does
// not touch the heap. The writable tables are read at every lookup.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrion {

// Truth tables of the two-operand connectives, indexed by left value * 3 + right value.
using BinaryTable = std::array<int, 9>;
// Truth table of negation, indexed by the operand's value.
using UnaryTable = std::array<int, 3>;

// The contents of ImpTable and NegTable when the program starts.
inline constexpr BinaryTable kStartImpTable = {2, 2, 2, 2, 2, 2, 0, 1, 2};
inline constexpr UnaryTable kStartNegTable = {2, 1, 0};

extern const BinaryTable AndTable;  // minimum, constant
extern const BinaryTable OrTable;   // maximum, constant
extern BinaryTable ImpTable;        // implication, written by the experiments
extern UnaryTable NegTable;         // negation, written by the experiments

// The main connective of a formula text, as found by Split.
enum class FormulaKind : int {
  Atom = 0,         // one character: A, B, C, or any other character for the constant 0
  Negation = 1,     // "~" operand
  Conjunction = 2,  // left "&" right
  Disjunction = 3,  // left "v" right
  Implication = 4,  // left "->" right
};

// A text split at its main connective; the parts are views into the text that was split.
struct FormulaParts {
  FormulaKind Kind = FormulaKind::Negation;
  std::string_view Left;
  std::string_view Right;
};

// The values of a formula in all 27 rows of its truth table. Row 9a + 3b + c is the assignment
// A = a, B = b, C = c, so A changes slowest and C fastest. For each truth value there is a 27-bit
// mask of the rows where the formula takes it; the masks are disjoint and cover every row, so
// the rows holding 1 and those holding 2 are kept, in one 64-bit word, and the rest hold 0.
class RowValues {
 public:
  static constexpr int kRows = 27;
  static constexpr uint32_t kAllRows = (uint32_t{1} << kRows) - 1;

  // The values from the rows that hold 1 and the rows that hold 2 (disjoint); all other rows
  // hold 0.
  static constexpr RowValues FromMasks(uint32_t ones, uint32_t twos) {
    return RowValues(ones | uint64_t{twos} << 32);
  }

  static constexpr int Row(int a, int b, int c) { return a * 9 + b * 3 + c; }

  // The rows where the value is `value` (0, 1 or 2), one bit per row.
  constexpr uint32_t RowsWith(int value) const {
    const auto ones = static_cast<uint32_t>(bits_);
    const auto twos = static_cast<uint32_t>(bits_ >> 32);
    return value == 2 ? twos : value == 1 ? ones : kAllRows & ~(ones | twos);
  }
  // The value in one row.
  constexpr int At(int row) const {
    return static_cast<int>(bits_ >> row & 1) + 2 * static_cast<int>(bits_ >> (32 + row) & 1);
  }
  constexpr int At(int a, int b, int c) const { return At(Row(a, b, c)); }
  // True when every row holds the designated value 2.
  constexpr bool AllDesignated() const { return bits_ == uint64_t{kAllRows} << 32; }

 private:
  constexpr explicit RowValues(uint64_t bits) : bits_(bits) {}

  uint64_t bits_;  // bit r: row r holds 1; bit 32 + r: row r holds 2
};

// Splits a text at the first "&", "v", "-" or "~" outside all parentheses, then strips one
// leading "(" and one trailing ")" from each part. A one-character text is an atom; a text with
// no connective at depth 0 (the empty text too) is a negation with empty parts.
FormulaParts SplitText(std::string_view text);

// The value of a text under A = a, B = b, C = c (each 0 to 2). Texts outside the reading rules
// get a fixed answer: an empty text or part, and the parts "(" and ")", which trimming leaves
// empty, evaluate to 0. Every part is shorter than the text it comes from, so this terminates.
int EvaluateText(std::string_view text, int a, int b, int c);

// The values of a text in all 27 rows, as EvaluateText gives them row by row; the text is split
// once for all rows.
RowValues EvaluateRowsText(std::string_view text);

// True when the text evaluates to 2 under all 27 assignments.
bool IsValidText(std::string_view text);

// One formula; it holds its own copy of the text and never changes.
class MyFormula {
 public:
  explicit MyFormula(std::string_view text) : text_(text) {}

  // The parts are views into this formula's text, so a temporary formula has none to give.
  FormulaParts Split() const& { return SplitText(text_); }
  FormulaParts Split() const&& = delete;
  int Evaluate(int a, int b, int c) const { return EvaluateText(text_, a, b, c); }
  RowValues EvaluateRows() const { return EvaluateRowsText(text_); }
  bool IsValid() const { return IsValidText(text_); }

 private:
  std::string text_;
};

}  // namespace tavrion
