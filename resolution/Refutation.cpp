// Trimming a refutation: a walk back from the contradiction along the origins of the clauses,
// with a stack of its own, so that a long chain of resolvents cannot overflow the call stack.
// The clauses reached are then numbered in the order of the set, which puts every clause after
// the two it was resolved from.
#include "Refutation.h"

#include <cassert>

namespace tavrion {

namespace {

std::vector<int> Literals(const MyClause& clause) {
  std::vector<int> literals;
  literals.reserve(clause.Negatives().Count() + clause.Positives().Count());
  for (const int variable : clause.Negatives()) {
    literals.push_back(-variable);
  }
  for (const int variable : clause.Positives()) {
    literals.push_back(variable);
  }
  return literals;
}

bool IsUnit(const MyClause& clause, bool negated) {
  return negated ? clause.Negatives().Count() == 1 && clause.Positives().Empty()
                 : clause.Negatives().Empty() && clause.Positives().Count() == 1;
}

// The position of the unit complementary to the unit at `last`, or -1 when there is none.
int ComplementaryUnit(const MyClauseList& set, size_t last) {
  const MyClause& unit = set.Clauses()[last];
  const bool negated = IsUnit(unit, true);
  if (!negated && !IsUnit(unit, false)) {
    return -1;
  }
  const int variable = negated ? unit.Negatives()[0] : unit.Positives()[0];
  for (size_t k = 0; k < last; ++k) {
    const MyClause& other = set.Clauses()[k];
    if (IsUnit(other, !negated) &&
        (negated ? other.Positives()[0] : other.Negatives()[0]) == variable) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

}  // namespace

Refutation TrimRefutation(const MyClauseList& set, std::span<const int64_t> input_ids,
                          int64_t first_derived_id) {
  Refutation refutation;
  refutation.FirstDerivedId = first_derived_id;
  const auto& clauses = set.Clauses();
  const auto& origins = set.Origins();
  if (clauses.empty()) {
    assert(false && "a refuted set holds a clause");
    return refutation;
  }
  const size_t last = clauses.size() - 1;
  std::vector<size_t> pending = {last};
  int complement = -1;
  if (!clauses[last].IsEmpty()) {
    complement = ComplementaryUnit(set, last);
    if (complement < 0) {
      assert(false && "the last clause of a refuted set completes a contradiction");
      return refutation;
    }
    pending.push_back(static_cast<size_t>(complement));
  }

  std::vector<bool> needed(clauses.size(), false);
  while (!pending.empty()) {
    const size_t k = pending.back();
    pending.pop_back();
    if (needed[k]) {
      continue;
    }
    needed[k] = true;
    if (origins[k].IsResolvent()) {
      pending.push_back(static_cast<size_t>(origins[k].Left));
      pending.push_back(static_cast<size_t>(origins[k].Right));
    }
  }

  std::vector<int64_t> ids(clauses.size(), 0);
  int64_t next_id = first_derived_id;
  for (size_t k = 0; k < clauses.size(); ++k) {
    if (!needed[k]) {
      continue;
    }
    RefutationStep step;
    step.Literals = Literals(clauses[k]);
    if (origins[k].IsResolvent()) {
      step.Id = next_id++;
      step.Left = ids[static_cast<size_t>(origins[k].Left)];
      step.Right = ids[static_cast<size_t>(origins[k].Right)];
    } else {
      assert(k < input_ids.size() && "every clause given to Add has an id");
      step.Id = input_ids[k];
    }
    ids[k] = step.Id;
    refutation.Steps.push_back(std::move(step));
  }
  if (complement >= 0) {
    RefutationStep empty;
    empty.Id = next_id;
    empty.Left = ids[static_cast<size_t>(complement)];
    empty.Right = ids[last];
    refutation.Steps.push_back(std::move(empty));
  }
  return refutation;
}

}  // namespace tavrion
