// The formula engine: propositional formulas over A, B and C, kept as nothing but their text, and
// evaluated in a three-valued logic (values 0, 1, 2; 2 is the only designated value) whose
// connectives are given by the truth tables below.
//
//   tavrion::MyFormula f("A->(B->A)");
//   int value = f.Evaluate(1, 0, 0);  // looks up ImpTable twice
//   bool valid = f.IsValid();         // 2 under all 27 assignments?
//
// The engine builds no tree and caches nothing: each evaluation splits the text at its main
// connective and evaluates the parts, which are views into the same text, so an evaluation does
// not touch the heap. The writable tables are read at every lookup.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tavrion {

// Truth tables of the two-operand connectives, indexed by left value * 3 + right value.
using BinaryTable = std::array<int, 9>;
// Truth table of negation, indexed by the operand's value.
using UnaryTable = std::array<int, 3>;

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

// Splits a text at the first "&", "v", "-" or "~" outside all parentheses, then strips one
// leading "(" and one trailing ")" from each part. A one-character text is an atom; a text with
// no connective at depth 0 (the empty text too) is a negation with empty parts.
FormulaParts SplitText(std::string_view text);

// The value of a text under A = a, B = b, C = c (each 0 to 2). Texts outside the reading rules
// get a fixed answer: an empty text or part, and the parts "(" and ")", which trimming leaves
// empty, evaluate to 0. Every part is shorter than the text it comes from, so this terminates.
int EvaluateText(std::string_view text, int a, int b, int c);

// True when the text evaluates to 2 under all 27 assignments.
bool IsValidText(std::string_view text);

// One formula; it holds its own copy of the text and never changes.
class MyFormula {
 public:
  explicit MyFormula(std::string_view text) : Text_(text) {}

  std::string_view Text() const { return Text_; }
  // The parts are views into this formula's text, so a temporary formula has none to give.
  FormulaParts Split() const& { return SplitText(Text_); }
  FormulaParts Split() const&& = delete;
  int Evaluate(int a, int b, int c) const { return EvaluateText(Text_, a, b, c); }
  bool IsValid() const { return IsValidText(Text_); }

 private:
  std::string Text_;
};

}  // namespace tavrion
