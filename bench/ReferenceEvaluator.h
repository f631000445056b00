// A parse-once evaluator, the yardstick for the formula engine: it splits a text with the
// engine's own SplitText once, keeps the result as a small tree, and evaluates the tree through
// the engine's tables. The engine itself re-splits the text at every evaluation; comparing the
// two shows what that costs.
#pragma once

#include <string_view>
#include <vector>

#include "Formula.h"

namespace tavrion::bench {

class ReferenceFormula {
 public:
  explicit ReferenceFormula(std::string_view text);

  // The value under A = a, B = b, C = c, read from the tables at each lookup as the engine does.
  int Evaluate(int a, int b, int c) const { return Evaluate(root_, a, b, c); }

 private:
  struct Node {
    FormulaKind Kind;
    int Variable;  // for an atom: 0, 1 or 2 for A, B or C; -1 for the constant 0
    int Left;      // index of the operand or left part; -1 when there is none
    int Right;     // index of the right part; -1 when there is none
  };

  int Build(std::string_view text);
  int Evaluate(int node, int a, int b, int c) const;

  std::vector<Node> nodes_;
  int root_ = -1;
};

}  // namespace tavrion::bench
