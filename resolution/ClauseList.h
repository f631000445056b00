// Clause sets made for refutation by resolution.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "Clause.h"
#include "Report.h"

namespace tavrion {

// What Add did with a clause.
enum AddResult : int {
  kDuplicate = 0,      // an equal clause was there already; the new one is destroyed
  kAccepted = 1,       // appended
  kContradiction = 2,  // appended, and the set now holds the empty clause or both units of a
                       // variable
};

// Where a clause of a set came from: the positions in the set of the two clauses it was resolved
// from, the earlier first, or -1 and -1 for a clause given to Add.
struct ClauseOrigin {
  int Left = -1;
  int Right = -1;

  bool IsResolvent() const { return Left >= 0; }
};

// How a bounded saturation ended.
enum class ResolveEnd {
  kContradiction,  // a resolvent made Add report a contradiction
  kSaturated,      // every pair was visited and nothing new followed
  kLimitReached,   // a new resolvent made the set hold more than ResolveLimits::MaxClauses
};

// Bounds a saturation and lets its caller watch it run.
struct ResolveLimits {
  // Saturation stops as soon as a new resolvent makes the set hold more clauses than this.
  size_t MaxClauses = std::numeric_limits<size_t>::max();
  // OnProgress is called with the pairs visited so far and the number of clauses after every
  // PairsPerCall pairs, unless that pair ended the saturation; never when PairsPerCall is 0 or
  // OnProgress is empty.
  uint64_t PairsPerCall = 0;
  std::function<void(uint64_t pairs, size_t clauses)> OnProgress;
};

struct ResolveOutcome {
  ResolveEnd End = ResolveEnd::kSaturated;
  uint64_t Pairs = 0;  // the pairs of clauses visited, the last one included
};

// A set of distinct clauses in order of acceptance, with indexes of its unit clauses so that a
// contradiction is noticed the moment its last clause is added.
class MyClauseList {
 public:
  // Takes ownership of the clause in every case; see AddResult.
  int Add(std::unique_ptr<MyClause> clause);

  // Saturates the set: resolves every clause against every earlier one, clauses appended on
  // the way included, wherever the two clash in exactly one variable. True as soon as a
  // resolvent makes Add report a contradiction; false when nothing new follows.
  bool Resolve();
  // The same saturation, pair for pair and resolvent for resolvent, within limits.
  ResolveOutcome Resolve(const ResolveLimits& limits);

  // Writes "\r\n TITLE ", every clause labelled "Clause:", then "\r\n End of list." (or
  // "\r\n Empty list." for an empty set).
  void Print(ReportWriter& report, std::string_view title) const;

  const std::vector<std::unique_ptr<MyClause>>& Clauses() const { return Clauses_; }
  // The origin of each clause, position by position beside Clauses().
  const std::vector<ClauseOrigin>& Origins() const { return Origins_; }
  const LiteralList& NegativeUnits() const { return NegativeUnits_; }
  const LiteralList& PositiveUnits() const { return PositiveUnits_; }

 private:
  // Whether a clause equal to `clause` is in the set.
  bool Contains(const MyClause& clause) const;
  // Whether a clause whose lists are the small sets with these masks is in the set.
  bool ContainsSmallSets(uint32_t negatives, uint32_t positives) const;
  // Appends a clause known to be new and updates the unit indexes; kAccepted or kContradiction.
  int Append(std::unique_ptr<MyClause> clause, ClauseOrigin origin);
  // Adds the resolvent of clauses j and i (j < i) of small sets that clash in the one variable
  // whose bit `clash` holds, unless it is there already (kDuplicate).
  int AddSmallSetResolvent(size_t j, size_t i, uint32_t clash);
  // Resolves clauses j and i (j < i) on their lists: the result of adding the resolvent, or
  // kDuplicate when they clash in no variable or in several.
  int ResolveLists(size_t j, size_t i);

  std::vector<std::unique_ptr<MyClause>> Clauses_;
  std::vector<ClauseOrigin> Origins_;
  LiteralList NegativeUnits_;
  LiteralList PositiveUnits_;
};

// The values common to two ascending lists, ascending.
LiteralList IntersectSorted(const LiteralList& first, const LiteralList& second);

// The ascending union of two ascending lists, without `excluded` when `exclude` is true. Only
// equal values at the heads of the two lists collapse; a value repeated in one list stays so.
LiteralList MergeSorted(bool exclude, const LiteralList& first, const LiteralList& second,
                        int excluded);

}  // namespace tavrion
