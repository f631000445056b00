// Clauses: disjunctions of literals over variables numbered from 1, kept as two ascending lists
// of variable numbers, one for the negated and one for the unnegated literals.
//
//   tavrion::MyClause clause(1, -2, 3, -4);  // ~2 v ~4 v 1 v 3
//   clause.Negatives();                      // 2, 4
//   clause.Equals(tavrion::MyClause(4, -3, 2, -1));  // true: only the signs count
#pragma once

#include <cstdint>
#include <string_view>

#include "LiteralList.h"
#include "Report.h"

namespace tavrion {

// A clause; it never changes after construction. A clause is a value of two inline literal
// lists, so a clause set can keep its clauses side by side in its own memory.
class MyClause {
 public:
  // From two lists of variable numbers, in any order; both are sorted ascending.
  MyClause(LiteralList negatives, LiteralList positives);
  // From the signs of variables 1 to 4: negative puts the variable among the negated literals,
  // positive among the unnegated ones, zero leaves it out. Only the sign counts.
  MyClause(int a, int b, int c, int d)
      : negatives_(LiteralList::FromBits(Negative(a) << 1 | Negative(b) << 2 | Negative(c) << 3 |
                                         Negative(d) << 4)),
        positives_(LiteralList::FromBits(Positive(a) << 1 | Positive(b) << 2 | Positive(c) << 3 |
                                         Positive(d) << 4)) {}
  // The masks of the variables 0 to 31 of a clause's two lists.
  struct Bits {
    uint32_t Negatives = 0;
    uint32_t Positives = 0;
  };
  // The clause whose lists are the numbers 0 to 31 whose bits are set in the masks.
  explicit MyClause(Bits bits)
      : negatives_(LiteralList::FromBits(bits.Negatives)),
        positives_(LiteralList::FromBits(bits.Positives)) {}

  const LiteralList& Negatives() const { return negatives_; }
  const LiteralList& Positives() const { return positives_; }
  bool IsEmpty() const { return negatives_.Empty() && positives_.Empty(); }
  // Whether both lists are small sets (see LiteralList::IsSmallSet); such a clause holds no
  // memory beyond itself.
  bool IsSmallSet() const { return negatives_.IsSmallSet() && positives_.IsSmallSet(); }
  // The bits of both lists (see LiteralList::Bits); they describe a clause of small sets whole.
  Bits Masks() const { return {negatives_.Bits(), positives_.Bits()}; }

  // True when the other clause has the same literals.
  bool Equals(const MyClause& other) const {
    return negatives_ == other.negatives_ && positives_ == other.positives_;
  }

  // Writes "\r\n LABEL " and the literals, negated ones first, as in "~1v~3v2", or "empty".
  void Print(ReportWriter& report, std::string_view label) const;

 private:
  // 1 when the sign is negative, or positive, else 0: the sign bit of the number, or of its
  // negation (in 64 bits, so that the negation of every int is exact).
  static uint32_t Negative(int sign) { return static_cast<uint32_t>(sign) >> 31; }
  static uint32_t Positive(int sign) {
    return static_cast<uint32_t>(static_cast<uint64_t>(-static_cast<int64_t>(sign)) >> 63);
  }

  LiteralList negatives_;
  LiteralList positives_;
};

}  // namespace tavrion
