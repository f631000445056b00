#include "ReferenceEvaluator.h"

#include <array>
#include <cstddef>

namespace tavrion::bench {

ReferenceFormula::ReferenceFormula(std::string_view text) : root_(Build(text)) {}

// Mirrors EvaluateText: an empty text or part is the constant 0, an atom other than A, B or C
// too, and every other text follows its split.
int ReferenceFormula::Build(std::string_view text) {
  if (text.empty()) {
    nodes_.push_back({FormulaKind::Atom, -1, -1, -1});
    return static_cast<int>(nodes_.size()) - 1;
  }
  const FormulaParts parts = SplitText(text);
  Node node{parts.Kind, -1, -1, -1};
  switch (parts.Kind) {
    case FormulaKind::Atom:
      if (!parts.Left.empty() && parts.Left.front() >= 'A' && parts.Left.front() <= 'C') {
        node.Variable = parts.Left.front() - 'A';
      }
      break;
    case FormulaKind::Negation:
      node.Left = Build(parts.Left);
      break;
    case FormulaKind::Conjunction:
    case FormulaKind::Disjunction:
    case FormulaKind::Implication:
      node.Left = Build(parts.Left);
      node.Right = Build(parts.Right);
      break;
  }
  nodes_.push_back(node);
  return static_cast<int>(nodes_.size()) - 1;
}

int ReferenceFormula::Evaluate(int index, int a, int b, int c) const {
  const Node& node = nodes_[static_cast<size_t>(index)];
  const auto lookup = [&](const BinaryTable& table) {
    const int left = Evaluate(node.Left, a, b, c);
    const int right = Evaluate(node.Right, a, b, c);
    return table[static_cast<size_t>(left * 3 + right)];
  };
  switch (node.Kind) {
    case FormulaKind::Atom: {
      const std::array<int, 3> values = {a, b, c};
      return node.Variable < 0 ? 0 : values[static_cast<size_t>(node.Variable)];
    }
    case FormulaKind::Negation:
      return NegTable[static_cast<size_t>(Evaluate(node.Left, a, b, c))];
    case FormulaKind::Conjunction:
      return lookup(AndTable);
    case FormulaKind::Disjunction:
      return lookup(OrTable);
    case FormulaKind::Implication:
      return lookup(ImpTable);
  }
  return 0;
}

}  // namespace tavrion::bench
