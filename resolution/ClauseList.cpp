// Clause sets and saturation by resolution.
//
// Resolve visits the pairs (0,1); (0,2), (1,2); (0,3), ... : each clause against every earlier
// one, the number of clauses read anew for each clause so that resolvents appended meanwhile
// get their turn. Two clauses that clash in exactly one variable give a resolvent, which goes
// through the same insertion as a clause given to Add; pairs that clash in none or in several
// give nothing (the resolvent would be a tautology). Insertion refuses exact duplicates only, and
// since there are finitely many clauses over the variables that occur, saturation ends.
//
// Clauses whose literal lists are sets of variable numbers below 32 (every clause the
// experiments build is one) are resolved on the bit masks of their lists: for such lists
// IntersectSorted is the intersection of the masks and MergeSorted their union, so the clash
// test, the resolvent and the duplicate test each take a few instructions. Any other pair first
// has its masks compared, since lists without a common bit have no common variable, and only a
// pair that may clash takes the path through IntersectSorted and MergeSorted. Both paths add the
// same resolvents in the same order.
//
// Beside its clauses the set keeps the masks of each clause's lists in one word, in an array of
// their own: the clash test of a pair reads two words, and the duplicate test compares a word
// per clause, and the lists only where the words agree, while the set is small. From kIndexedFrom
// clauses on, the set keeps every clause in a hash index of its literals and compares a new clause
// only with those of the same hash, so that adding to a set of many thousand clauses does not grow
// with its size; the complementary unit of a new unit clause is then looked up the same way, as the
// unit clause itself, instead of along the unit indexes. Either way the answer is the same, and so
// are the set's clauses and their order.
#include "ClauseList.h"

#include <algorithm>
#include <cassert>

namespace tavrion {

namespace {

ClauseOrigin Origin(size_t left, size_t right) {
  return {static_cast<int>(left), static_cast<int>(right)};
}

bool HasOneBit(uint32_t bits) {
  return bits != 0 && (bits & (bits - 1)) == 0;
}

// Hashes for the index. Equal clauses are either both of small sets or both not, so hashing the
// two kinds differently keeps equal clauses at equal hashes.
constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15;

uint32_t Finish(uint64_t h) {
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9;
  h ^= h >> 29;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

uint32_t HashSmallSets(uint64_t key) {
  return static_cast<uint32_t>((key * kMultiplier) >> 32);
}

uint32_t HashOf(const MyClause& clause) {
  if (clause.IsSmallSet()) {
    return HashSmallSets(MaskWord(clause.Masks()));
  }
  const LiteralList& negatives = clause.Negatives();
  uint64_t h = negatives.Count();  // sets the negated literals apart from the unnegated
  for (const int variable : negatives) {
    h = (h ^ static_cast<uint32_t>(variable)) * kMultiplier;
  }
  for (const int variable : clause.Positives()) {
    h = (h ^ static_cast<uint32_t>(variable)) * kMultiplier;
  }
  return Finish(h);
}

}  // namespace

MyClauseList::MyClauseList(MyClauseList&& other) noexcept
    : store_(std::move(other.store_)),
      large_clauses_(other.large_clauses_),
      negative_units_(std::move(other.negative_units_)),
      positive_units_(std::move(other.positive_units_)),
      index_(std::move(other.index_)) {
  other.large_clauses_ = 0;
}

MyClauseList& MyClauseList::operator=(MyClauseList&& other) noexcept {
  if (this != &other) {
    store_ = std::move(other.store_);
    large_clauses_ = other.large_clauses_;
    negative_units_ = std::move(other.negative_units_);
    positive_units_ = std::move(other.positive_units_);
    index_ = std::move(other.index_);
    other.large_clauses_ = 0;
  }
  return *this;
}

AddResult MyClauseList::Add(MyClause clause) {
  if (Contains(clause)) {
    return AddResult::kDuplicate;  // `clause` is destroyed here
  }
  return Accept(store_.Append(ClauseOrigin{}, std::move(clause)));
}

AddResult MyClauseList::Add(std::unique_ptr<MyClause> clause) {
  assert(clause != nullptr);
  return Add(std::move(*clause));
}

bool MyClauseList::Contains(const MyClause& clause) const {
  if (clause.IsSmallSet()) {
    return ContainsSmallSets(MaskWord(clause.Masks()));
  }
  return ContainsLists(clause);
}

bool MyClauseList::ContainsLists(const MyClause& clause) const {
  const uint64_t word = MaskWord(clause.Masks());
  const auto same = [&](size_t k) { return store_.Mask(k) == word && store_[k].Equals(clause); };
  if (!index_.Empty()) {
    return index_.Any(HashOf(clause), same);
  }
  for (size_t k = 0; k < store_.Size(); ++k) {
    if (same(k)) {
      return true;
    }
  }
  return false;
}

// A clause whose lists equal two small sets holds small sets itself, and two clauses of small
// sets are equal exactly when their mask words are.
bool MyClauseList::ContainsSmallSets(uint64_t word) const {
  const std::span<const uint64_t> masks = store_.Masks();
  const auto same = [&](size_t k) {
    return masks[k] == word && (large_clauses_ == 0 || store_[k].IsSmallSet());
  };
  if (!index_.Empty()) {
    return index_.Any(HashSmallSets(word), same);
  }
  for (size_t k = 0; k < masks.size(); ++k) {
    if (same(k)) {
      return true;
    }
  }
  return false;
}

// A unit index holds a variable exactly when the set holds that variable's unit clause, so a
// large set looks the unit clause up in its index instead of searching along the unit index.
bool MyClauseList::ContainsUnit(bool negative, int variable) const {
  if (index_.Empty()) {
    return (negative ? negative_units_ : positive_units_).IndexOf(variable) >= 0;
  }
  LiteralList literal;
  literal.Append(variable);
  LiteralList none;
  return negative ? Contains(MyClause(std::move(literal), std::move(none)))
                  : Contains(MyClause(std::move(none), std::move(literal)));
}

AddResult MyClauseList::Accept(const MyClause& added) {
  if (!added.IsSmallSet()) {
    ++large_clauses_;
  }
  if (store_.Size() >= kIndexedFrom) {
    IndexLast();
  }
  const LiteralList& negatives = added.Negatives();
  const LiteralList& positives = added.Positives();
  if (negatives.Empty()) {
    if (positives.Empty()) {
      return AddResult::kContradiction;  // the empty clause
    }
    if (positives.Count() == 1) {
      positive_units_.Append(positives[0]);
      if (ContainsUnit(true, positives[0])) {
        return AddResult::kContradiction;
      }
    }
  } else if (negatives.Count() == 1 && positives.Empty()) {
    negative_units_.Append(negatives[0]);
    if (ContainsUnit(false, negatives[0])) {
      return AddResult::kContradiction;
    }
  }
  return AddResult::kAccepted;
}

void MyClauseList::IndexLast() {
  const size_t count = store_.Size();
  if (count > kIndexedFrom) {
    index_.Insert(HashOf(store_[count - 1]), static_cast<uint32_t>(count - 1));
  } else {
    for (size_t k = 0; k < count; ++k) {
      index_.Insert(HashOf(store_[k]), static_cast<uint32_t>(k));
    }
  }
}

bool MyClauseList::Resolve() {
  for (size_t i = 1; i < store_.Size(); ++i) {
    const uint64_t* masks = store_.Masks().data();  // read anew after each clause appended
    const uint64_t q = masks[i];
    const bool q_small = store_[i].IsSmallSet();
    for (size_t j = 0; j < i; ++j) {
      const uint64_t p = masks[j];
      const uint32_t clashes =
          (NegativeMask(q) & PositiveMask(p)) | (NegativeMask(p) & PositiveMask(q));
      if (clashes == 0) {
        continue;  // no variable negated in one and unnegated in the other: nothing to resolve
      }
      AddResult result = AddResult::kDuplicate;
      if (large_clauses_ == 0 || (q_small && store_[j].IsSmallSet())) {
        // The clashing variables must be exactly one; most pairs fail here.
        if (!HasOneBit(clashes)) {
          continue;
        }
        result = AddSmallSetResolvent(j, i, p, q, clashes);
      } else {
        result = ResolveLists(j, i);
      }
      if (result == AddResult::kContradiction) {
        return true;
      }
      masks = store_.Masks().data();
    }
  }
  return false;
}

AddResult MyClauseList::AddSmallSetResolvent(size_t j, size_t i, uint64_t p, uint64_t q,
                                             uint32_t clash) {
  const MyClause::Bits resolvent = {(NegativeMask(p) | NegativeMask(q)) & ~clash,
                                    (PositiveMask(p) | PositiveMask(q)) & ~clash};
  if (ContainsSmallSets(MaskWord(resolvent))) {
    return AddResult::kDuplicate;  // Add would refuse it
  }
  return Accept(store_.Append(Origin(j, i), resolvent));
}

AddResult MyClauseList::ResolveLists(size_t j, size_t i) {
  const MyClause& p = store_[j];
  const MyClause& q = store_[i];
  // The variables negated in one clause and unnegated in the other, each way round, and all
  // of them together.
  const LiteralList negated_in_q = IntersectSorted(q.Negatives(), p.Positives());
  const LiteralList negated_in_p = IntersectSorted(p.Negatives(), q.Positives());
  const LiteralList clashes = MergeSorted(false, negated_in_p, negated_in_q, 0);
  if (clashes.Count() != 1) {
    return AddResult::kDuplicate;  // no resolvent
  }
  const int v = clashes[0];
  MyClause resolvent(MergeSorted(true, p.Negatives(), q.Negatives(), v),
                     MergeSorted(true, p.Positives(), q.Positives(), v));
  if (Contains(resolvent)) {
    return AddResult::kDuplicate;
  }
  return Accept(store_.Append(Origin(j, i), std::move(resolvent)));
}

void MyClauseList::Print(ReportWriter& report, std::string_view title) const {
  report.Print("\r\n %s ", {title});
  for (const MyClause& clause : store_.Clauses()) {
    clause.Print(report, "Clause:");
  }
  report.Write(store_.Size() == 0 ? "\r\n Empty list." : "\r\n End of list.");
}

}  // namespace tavrion
