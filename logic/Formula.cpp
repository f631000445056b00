// Splitting and evaluation of formula texts.
//
// The main connective is the first "&", "v", "-" or "~" read at parenthesis depth 0; there is no
// precedence and no associativity. A "~" found first negates everything after it, so "~A->B"
// is the negation of "A->B". The "-" of "->" is enough to recognise an implication; the ">"
// after it is skipped. Each part then loses one leading "(" and, independently, one trailing
// ")". Both operands of a two-operand connective are always evaluated.
#include "Formula.h"

#include <array>
#include <cassert>

namespace tavrion {

const BinaryTable AndTable = {0, 0, 0, 0, 1, 1, 0, 1, 2};
const BinaryTable OrTable = {0, 1, 2, 1, 1, 2, 2, 2, 2};
BinaryTable ImpTable = {2, 2, 2, 2, 2, 2, 0, 1, 2};
UnaryTable NegTable = {2, 1, 0};

namespace {

std::string_view Trim(std::string_view part) {
  if (!part.empty() && part.front() == '(') {
    part.remove_prefix(1);
  }
  if (!part.empty() && part.back() == ')') {
    part.remove_suffix(1);
  }
  return part;
}

FormulaParts Trimmed(FormulaKind kind, std::string_view left, std::string_view right) {
  return {kind, Trim(left), Trim(right)};
}

int Lookup(const BinaryTable& table, int left, int right) {
  assert(left >= 0 && left <= 2 && right >= 0 && right <= 2);
  return table[static_cast<size_t>(left * 3 + right)];
}

// How each byte acts on the scan for the main connective: "(" and ")" move the depth by 1
// and -1, the four connective characters are marked, every other byte does nothing. One table
// lookup per byte keeps the scan free of a branch for each character class.
constexpr int kConnective = 2;
constexpr std::array<int, 256> kScan = [] {
  std::array<int, 256> scan{};
  scan['('] = 1;
  scan[')'] = -1;
  scan['&'] = kConnective;
  scan['v'] = kConnective;
  scan['-'] = kConnective;
  scan['~'] = kConnective;
  return scan;
}();

// The parts of a text whose main connective stands at position i.
FormulaParts SplitAt(std::string_view text, size_t i) {
  switch (text[i]) {
    case '&':
      return Trimmed(FormulaKind::Conjunction, text.substr(0, i), text.substr(i + 1));
    case 'v':
      return Trimmed(FormulaKind::Disjunction, text.substr(0, i), text.substr(i + 1));
    case '-': {
      const std::string_view right = i + 2 <= text.size() ? text.substr(i + 2) : std::string_view{};
      return Trimmed(FormulaKind::Implication, text.substr(0, i), right);
    }
    default:  // '~': the operand is everything after it
      return Trimmed(FormulaKind::Negation, text.substr(i + 1), {});
  }
}

// The split, inlined into the evaluation below and into SplitText.
inline FormulaParts Split(std::string_view text) {
  const size_t n = text.size();
  if (n == 1) {
    return Trimmed(FormulaKind::Atom, text, {});
  }
  int depth = 0;
  for (size_t i = 0; i < n; ++i) {
    const int effect = kScan[static_cast<unsigned char>(text[i])];
    if (effect != kConnective) {
      depth += effect;
    } else if (depth == 0) {
      return SplitAt(text, i);
    }
  }
  return {};  // no connective at depth 0: a negation with empty parts
}

// The value of an atom: A, B or C, and 0 for any other character. This holds for "(" and ")"
// as well: trimming leaves nothing of them, and an empty text evaluates to 0.
int AtomValue(char atom, int a, int b, int c) {
  switch (atom) {
    case 'A':
      return a;
    case 'B':
      return b;
    case 'C':
      return c;
    default:
      return 0;
  }
}

int Evaluate(std::string_view text, int a, int b, int c);

// Half the parts of a formula are atoms; they are answered here, without a call.
inline int EvaluatePart(std::string_view part, int a, int b, int c) {
  return part.size() == 1 ? AtomValue(part.front(), a, b, c) : Evaluate(part, a, b, c);
}

int Evaluate(std::string_view text, int a, int b, int c) {
  if (text.size() <= 1) {
    return text.empty() ? 0 : AtomValue(text.front(), a, b, c);
  }
  const FormulaParts parts = Split(text);
  switch (parts.Kind) {
    case FormulaKind::Atom:
      break;  // only one-character texts are atoms
    case FormulaKind::Negation: {
      const int operand = EvaluatePart(parts.Left, a, b, c);
      assert(operand >= 0 && operand <= 2);
      return NegTable[static_cast<size_t>(operand)];
    }
    case FormulaKind::Conjunction:
      return Lookup(AndTable, EvaluatePart(parts.Left, a, b, c),
                    EvaluatePart(parts.Right, a, b, c));
    case FormulaKind::Disjunction:
      return Lookup(OrTable, EvaluatePart(parts.Left, a, b, c), EvaluatePart(parts.Right, a, b, c));
    case FormulaKind::Implication:
      return Lookup(ImpTable, EvaluatePart(parts.Left, a, b, c),
                    EvaluatePart(parts.Right, a, b, c));
  }
  return 0;
}

}  // namespace

FormulaParts SplitText(std::string_view text) {
  return Split(text);
}

int EvaluateText(std::string_view text, int a, int b, int c) {
  return Evaluate(text, a, b, c);
}

bool IsValidText(std::string_view text) {
  for (int a = 0; a <= 2; ++a) {
    for (int b = 0; b <= 2; ++b) {
      for (int c = 0; c <= 2; ++c) {
        if (Evaluate(text, a, b, c) != 2) {
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace tavrion
