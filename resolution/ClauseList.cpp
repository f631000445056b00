// Saturation by resolution.
//
// Resolve visits the pairs (0,1); (0,2), (1,2); (0,3), ... : each clause against every earlier
// one, the number of clauses read anew for each clause so that resolvents appended meanwhile
// get their turn. Two clauses that clash in exactly one variable give a resolvent, which goes
// through Add like any other clause; pairs that clash in none or in several give nothing (the
// resolvent would be a tautology). Add refuses exact duplicates only, and since there are
// finitely many clauses over the variables that occur, saturation ends.
//
// Most pairs clash in no variable or in several, so Resolve counts the clashing variables
// instead of building the lists X, Y and U, and it looks a resolvent up in the set before
// putting it on the heap: Add would only destroy a duplicate again.
#include "ClauseList.h"

namespace tavrion {

namespace {

// The sets of the experiments grow to about a dozen clauses; room for them from the start
// saves the reallocations of a growing vector.
constexpr size_t kInitialCapacity = 12;

// The number of values IntersectSorted(first, second) returns, counted up to two, and the first
// of them. It walks the lists exactly as IntersectSorted does.
struct CommonValues {
  size_t Count = 0;
  int First = 0;
};

CommonValues CountCommon(const LiteralList& first, const LiteralList& second) {
  CommonValues common;
  if ((first.Bits() & second.Bits()) == 0) {
    return common;  // no value in common, and most pairs of lists are so
  }
  const int* p = second.begin();
  const int* const end = second.end();
  for (const int x : first) {
    while (p != end && *p < x) {
      ++p;
    }
    if (p == end) {
      break;
    }
    if (*p == x) {
      if (common.Count == 0) {
        common.First = x;
      }
      if (++common.Count == 2) {
        break;
      }
      ++p;
    }
  }
  return common;
}

// The variable v when U = MergeSorted(false, Y, X) holds exactly v, with X and Y the
// intersections of Resolve; nothing when U holds no value or several. U holds one value when
// one of X and Y holds one and the other none, or when both hold the same single value (the
// merge collapses equal heads).
std::optional<int> SingleClash(const MyClause& p, const MyClause& q) {
  const CommonValues x = CountCommon(q.Negatives(), p.Positives());
  if (x.Count == 2) {
    return std::nullopt;
  }
  const CommonValues y = CountCommon(p.Negatives(), q.Positives());
  if (x.Count + y.Count == 1) {
    return x.Count == 1 ? x.First : y.First;
  }
  if (x.Count == 1 && y.Count == 1 && x.First == y.First) {
    return x.First;
  }
  return std::nullopt;
}

}  // namespace

int MyClauseList::Add(std::unique_ptr<MyClause> clause) {
  if (Contains(*clause)) {
    return kDuplicate;  // `clause` is destroyed here
  }
  return Append(std::move(clause));
}

bool MyClauseList::Contains(const MyClause& clause) const {
  for (const auto& present : Clauses_) {
    if (present->Equals(clause)) {
      return true;
    }
  }
  return false;
}

int MyClauseList::Append(std::unique_ptr<MyClause> clause) {
  if (Clauses_.capacity() == 0) {
    Clauses_.reserve(kInitialCapacity);
  }
  const MyClause& added = *Clauses_.emplace_back(std::move(clause));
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
  for (size_t i = 1; i < Clauses_.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      const MyClause& p = *Clauses_[j];
      const MyClause& q = *Clauses_[i];
      const std::optional<int> v = SingleClash(p, q);
      if (!v) {
        continue;
      }
      MyClause resolvent(MergeSorted(true, p.Negatives(), q.Negatives(), *v),
                         MergeSorted(true, p.Positives(), q.Positives(), *v));
      if (Contains(resolvent)) {
        continue;  // Add would refuse it (result 0)
      }
      if (Append(std::make_unique<MyClause>(std::move(resolvent))) == kContradiction) {
        return true;
      }
    }
  }
  return false;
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
