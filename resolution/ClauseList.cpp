// Saturation by resolution.
//
// Resolve visits the pairs (0,1); (0,2), (1,2); (0,3), ... : each clause against every earlier
// one, the number of clauses read anew for each clause so that resolvents appended meanwhile
// get their turn. Two clauses that clash in exactly one variable give a resolvent, which goes
// through Add like any other clause; pairs that clash in none or in several give nothing (the
// resolvent would be a tautology). Add refuses exact duplicates only, and since there are
// finitely many clauses over the variables that occur, saturation ends.
#include "ClauseList.h"

namespace tavrion {

int MyClauseList::Add(std::unique_ptr<MyClause> clause) {
  for (const auto& present : Clauses_) {
    if (present->Equals(*clause)) {
      return kDuplicate;  // `clause` is destroyed here
    }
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
      const LiteralList x = IntersectSorted(q.Negatives(), p.Positives());
      const LiteralList y = IntersectSorted(p.Negatives(), q.Positives());
      const LiteralList clashes = MergeSorted(false, y, x, 0);
      if (clashes.Count() != 1) {
        continue;
      }
      const int v = clashes[0];
      auto resolvent =
          std::make_unique<MyClause>(MergeSorted(true, p.Negatives(), q.Negatives(), v),
                                     MergeSorted(true, p.Positives(), q.Positives(), v));
      if (Add(std::move(resolvent)) == kContradiction) {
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
  size_t i = 0;
  size_t j = 0;
  while (i < first.Count() && j < second.Count()) {
    const int x = first[i];
    const int y = second[j];
    if (x < y) {
      emit(x);
      ++i;
    } else if (y < x) {
      emit(y);
      ++j;
    } else {
      emit(x);
      ++i;
      ++j;
    }
  }
  for (; i < first.Count(); ++i) {
    emit(first[i]);
  }
  for (; j < second.Count(); ++j) {
    emit(second[j]);
  }
  return result;
}

}  // namespace tavrion
