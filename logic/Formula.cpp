// Splitting and evaluation of formula texts.
//
// The main connective is the first "&", "v", "-" or "~" read at parenthesis depth 0; there is no
// precedence and no associativity. A "~" found first negates everything after it, so "~A->B"
// is the negation of "A->B". The "-" of "->" is enough to recognise an implication; the ">"
// after it is skipped. Each part then loses one leading "(" and, independently, one trailing
// ")". Both operands of a two-operand connective are always evaluated.
#include "Formula.h"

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

}  // namespace

FormulaParts SplitText(std::string_view text) {
  const size_t n = text.size();
  if (n == 1) {
    return Trimmed(FormulaKind::Atom, text, {});
  }
  int depth = 0;
  for (size_t i = 0; i < n; ++i) {
    switch (text[i]) {
      case '(':
        ++depth;
        break;
      case ')':
        --depth;
        break;
      case '&':
        if (depth == 0) {
          return Trimmed(FormulaKind::Conjunction, text.substr(0, i), text.substr(i + 1));
        }
        break;
      case 'v':
        if (depth == 0) {
          return Trimmed(FormulaKind::Disjunction, text.substr(0, i), text.substr(i + 1));
        }
        break;
      case '-':
        if (depth == 0) {
          const std::string_view right = i + 2 <= n ? text.substr(i + 2) : std::string_view{};
          return Trimmed(FormulaKind::Implication, text.substr(0, i), right);
        }
        break;
      case '~':
        if (depth == 0) {
          return Trimmed(FormulaKind::Negation, text.substr(i + 1), {});
        }
        break;
      default:
        break;
    }
  }
  return {};  // no connective at depth 0: a negation with empty parts
}

int EvaluateText(std::string_view text, int a, int b, int c) {
  if (text.empty()) {
    return 0;
  }
  const FormulaParts parts = SplitText(text);
  switch (parts.Kind) {
    case FormulaKind::Atom:
      if (parts.Left.empty()) {
        return 0;
      }
      switch (parts.Left.front()) {
        case 'A':
          return a;
        case 'B':
          return b;
        case 'C':
          return c;
        default:
          return 0;
      }
    case FormulaKind::Negation: {
      const int operand = EvaluateText(parts.Left, a, b, c);
      assert(operand >= 0 && operand <= 2);
      return NegTable[static_cast<size_t>(operand)];
    }
    case FormulaKind::Conjunction:
      return Lookup(AndTable, EvaluateText(parts.Left, a, b, c),
                    EvaluateText(parts.Right, a, b, c));
    case FormulaKind::Disjunction:
      return Lookup(OrTable, EvaluateText(parts.Left, a, b, c), EvaluateText(parts.Right, a, b, c));
    case FormulaKind::Implication:
      return Lookup(ImpTable, EvaluateText(parts.Left, a, b, c),
                    EvaluateText(parts.Right, a, b, c));
  }
  return 0;
}

bool IsValidText(std::string_view text) {
  for (int a = 0; a <= 2; ++a) {
    for (int b = 0; b <= 2; ++b) {
      for (int c = 0; c <= 2; ++c) {
        if (EvaluateText(text, a, b, c) != 2) {
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace tavrion
