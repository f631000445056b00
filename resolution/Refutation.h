// Refutations by resolution, trimmed to the steps that the empty clause depends on.
//
// A saturation that ends in a contradiction leaves a clause set whose clauses each know the two
// clauses they were resolved from (MyClauseList::Origins). Most of them play no part in the
// contradiction; TrimRefutation keeps those that do, numbered for a proof file:
//
//   tavrion::Refutation refutation = tavrion::TrimRefutation(set, input_ids, clauses + 1);
//   for (const tavrion::RefutationStep& step : refutation.Steps) ...  // the last one is empty
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ClauseList.h"

namespace tavrion {

// One clause of a refutation.
struct RefutationStep {
  int64_t Id = 0;
  // The literals as signed variable numbers: the negated ones first, then the unnegated ones,
  // each part ascending by variable, as the clause holds them.
  std::vector<int> Literals;
  // The ids of the two clauses it was resolved from, the earlier first; 0 and 0 for a clause of
  // the input.
  int64_t Left = 0;
  int64_t Right = 0;

  bool IsInput() const { return Left == 0; }
};

// The steps in order: the input clauses used, then each derived clause after the two it comes
// from, the last one the empty clause.
struct Refutation {
  std::vector<RefutationStep> Steps;
  // The id of the first derived clause, or the one it would have had: one more than the number
  // of input clauses. A set that holds the empty clause is refuted by it alone, with no step
  // derived, and a proof format that must derive the empty clause takes this id for it.
  int64_t FirstDerivedId = 0;
};

// The refutation in a set whose last clause completes a contradiction: the empty clause, or a
// unit whose complementary unit is in the set (the refutation then ends with the empty clause
// resolved from the two units). The clauses given to Add come first in the set; `input_ids`
// holds their ids, position by position. Derived clauses are numbered from `first_derived_id`
// in the order of the set. Only the clauses that the empty clause depends on are kept.
Refutation TrimRefutation(const MyClauseList& set, std::span<const int64_t> input_ids,
                          int64_t first_derived_id);

}  // namespace tavrion
