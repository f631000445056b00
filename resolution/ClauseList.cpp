// Saturation by resolution.
//
// Resolve visits the pairs (0,1); (0,2), (1,2); (0,3), ... : each clause against every earlier
// one, the number of clauses read anew for each clause so that resolvents appended meanwhile
// get their turn. Two clauses that clash in exactly one variable give a resolvent, which goes
// through Add like any other clause; pairs that clash in none or in several give nothing (the
// resolvent would be a tautology). Add refuses exact duplicates only, and since there are
// finitely many clauses over the variables that occur, saturation ends.
//
// Clauses whose literal lists are sets of variable numbers below 32 (every clause the
// experiments build is one) are resolved on the bit masks of their lists: for such lists
// IntersectSorted is the intersection of the masks and MergeSorted their union, so the clash
// test, the resolvent and the duplicate test each take a few instructions, and only a resolvent
// that is new is turned into lists and put on the heap. Any other pair takes the path through
// IntersectSorted and MergeSorted; both paths add the same resolvents in the same order.
#include "ClauseList.h"

namespace tavrion {

namespace {

// The sets of the experiments grow to about a dozen clauses; room for them from the start
// saves the reallocations of a growing vector.
constexpr size_t kInitialCapacity = 12;

// The masks of X and Y together: the variables in which two clauses of small sets clash.
uint32_t Clashes(const MyClause& p, const MyClause& q) {
  return (q.Negatives().Bits() & p.Positives().Bits()) |
         (p.Negatives().Bits() & q.Positives().Bits());
}

ClauseOrigin Origin(size_t left, size_t right) {
  return {static_cast<int>(left), static_cast<int>(right)};
}

bool HasOneBit(uint32_t bits) {
  return bits != 0 && (bits & (bits - 1)) == 0;
}

bool SameSets(const MyClause& clause, uint32_t negatives, uint32_t positives) {
  return clause.Negatives().Bits() == negatives && clause.Positives().Bits() == positives &&
         clause.IsSmallSet();
}

}  // namespace

int MyClauseList::Add(std::unique_ptr<MyClause> clause) {
  if (Contains(*clause)) {
    return kDuplicate;  // `clause` is destroyed here
  }
  return Append(std::move(clause), ClauseOrigin{});
}

bool MyClauseList::Contains(const MyClause& clause) const {
  if (clause.IsSmallSet()) {
    return ContainsSmallSets(clause.Negatives().Bits(), clause.Positives().Bits());
  }
  for (const auto& present : Clauses_) {
    if (present->Equals(clause)) {
      return true;
    }
  }
  return false;
}

// A clause with lists equal to two small sets holds small sets itself, so comparing the masks
// of the clauses that do is enough.
bool MyClauseList::ContainsSmallSets(uint32_t negatives, uint32_t positives) const {
  for (const auto& present : Clauses_) {
    if (SameSets(*present, negatives, positives)) {
      return true;
    }
  }
  return false;
}

int MyClauseList::Append(std::unique_ptr<MyClause> clause, ClauseOrigin origin) {
  if (Clauses_.capacity() == 0) {
    Clauses_.reserve(kInitialCapacity);
    Origins_.reserve(kInitialCapacity);
  }
  const MyClause& added = *Clauses_.emplace_back(std::move(clause));
  Origins_.push_back(origin);
  if (added.IsEmpty()) {
    return kContradiction;
  }
  const LiteralList& negatives = added.Negatives();
  const LiteralList& positives = added.Positives();
  if (negatives.Count() == 1 && positives.Empty()) {
    NegativeUnits_.Append(negatives[0]);
    if (PositiveUnits_.IndexOf(negatives[0]) >= 0) {
      return kContradiction;
    }
  } else if (negatives.Empty() && positives.Count() == 1) {
    PositiveUnits_.Append(positives[0]);
    if (NegativeUnits_.IndexOf(positives[0]) >= 0) {
      return kContradiction;
    }
  }
  return kAccepted;
}

bool MyClauseList::Resolve() {
  static const ResolveLimits kNoLimits;
  return Resolve(kNoLimits).End == ResolveEnd::kContradiction;
}

ResolveOutcome MyClauseList::Resolve(const ResolveLimits& limits) {
  ResolveOutcome outcome;
  const bool watched = limits.PairsPerCall != 0 && limits.OnProgress;
  uint64_t until_call = limits.PairsPerCall;
  for (size_t i = 1; i < Clauses_.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      const MyClause& p = *Clauses_[j];
      const MyClause& q = *Clauses_[i];
      int result = kDuplicate;
      if (p.IsSmallSet() && q.IsSmallSet()) {
        // U, the union of X and Y, must hold exactly one variable; most pairs fail here.
        const uint32_t clashes = Clashes(p, q);
        if (HasOneBit(clashes)) {
          result = AddSmallSetResolvent(j, i, clashes);
        }
      } else {
        result = ResolveLists(j, i);
      }
      ++outcome.Pairs;
      if (result == kContradiction) {
        outcome.End = ResolveEnd::kContradiction;
        return outcome;
      }
      if (result == kAccepted && Clauses_.size() > limits.MaxClauses) {
        outcome.End = ResolveEnd::kLimitReached;
        return outcome;
      }
      if (watched && --until_call == 0) {
        until_call = limits.PairsPerCall;
        limits.OnProgress(outcome.Pairs, Clauses_.size());
      }
    }
  }
  return outcome;
}

int MyClauseList::AddSmallSetResolvent(size_t j, size_t i, uint32_t clash) {
  const MyClause& p = *Clauses_[j];
  const MyClause& q = *Clauses_[i];
  const uint32_t negatives = (p.Negatives().Bits() | q.Negatives().Bits()) & ~clash;
  const uint32_t positives = (p.Positives().Bits() | q.Positives().Bits()) & ~clash;
  if (ContainsSmallSets(negatives, positives)) {
    return kDuplicate;  // Add would refuse it
  }
  return Append(std::make_unique<MyClause>(LiteralList::FromBits(negatives),
                                           LiteralList::FromBits(positives)),
                Origin(j, i));
}

int MyClauseList::ResolveLists(size_t j, size_t i) {
  const MyClause& p = *Clauses_[j];
  const MyClause& q = *Clauses_[i];
  const LiteralList x = IntersectSorted(q.Negatives(), p.Positives());
  const LiteralList y = IntersectSorted(p.Negatives(), q.Positives());
  const LiteralList clashes = MergeSorted(false, y, x, 0);
  if (clashes.Count() != 1) {
    return kDuplicate;  // no resolvent
  }
  const int v = clashes[0];
  auto resolvent = std::make_unique<MyClause>(MergeSorted(true, p.Negatives(), q.Negatives(), v),
                                              MergeSorted(true, p.Positives(), q.Positives(), v));
  if (Contains(*resolvent)) {
    return kDuplicate;
  }
  return Append(std::move(resolvent), Origin(j, i));
}

void MyClauseList::Print(ReportWriter& report, std::string_view title) const {
  report.Print("\r\n %s ", {title});
  for (const auto& clause : Clauses_) {
    clause->Print(report, "Clause:");
  }
  report.Write(Clauses_.empty() ? "\r\n Empty list." : "\r\n End of list.");
}

LiteralList IntersectSorted(const LiteralList& first, const LiteralList& second) {
  LiteralList result;
  size_t p = 0;
  for (const int x : first) {
    while (p < second.Count() && second[p] < x) {
      ++p;
    }
    if (p >= second.Count()) {
      break;
    }
    if (second[p] == x) {
      result.Append(x);
      ++p;
    }
  }
  return result;
}

LiteralList MergeSorted(bool exclude, const LiteralList& first, const LiteralList& second,
                        int excluded) {
  LiteralList result;
  const auto emit = [&](int value) {
    if (!exclude || value != excluded) {
      result.Append(value);
    }
  };
  const int* x = first.begin();
  const int* const x_end = first.end();
  const int* y = second.begin();
  const int* const y_end = second.end();
  while (x != x_end && y != y_end) {
    if (*x < *y) {
      emit(*x++);
    } else if (*y < *x) {
      emit(*y++);
    } else {
      emit(*x++);
      ++y;
    }
  }
  for (; x != x_end; ++x) {
    emit(*x);
  }
  for (; y != y_end; ++y) {
    emit(*y);
  }
  return result;
}

}  // namespace tavrion
