// Clauses: disjunctions of literals over variables numbered from 1, kept as two ascending lists
// of variable numbers, one for the negated and one for the unnegated literals.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "Report.h"

namespace tavrion {

// An ordered list of variable numbers. The first few live inside the list itself, so the
// clauses of the experiments (at most four variables) never touch the heap for their literals;
// longer lists move to the heap.
class LiteralList {
 public:
  LiteralList() = default;
  LiteralList(std::initializer_list<int> values);

  void Append(int value);
  size_t Count() const { return size_; }
  bool Empty() const { return size_ == 0; }
  int operator[](size_t index) const { return Data()[index]; }
  const int* begin() const { return Data(); }
  const int* end() const { return Data() + size_; }
  // Sorts ascending by integer value.
  void Sort();
  // The position of the first item equal to `value`, or -1 when there is none.
  int IndexOf(int value) const;

  friend bool operator==(const LiteralList& x, const LiteralList& y);

 private:
  static constexpr size_t kInline = 6;
  const int* Data() const { return size_ <= kInline ? inline_.data() : heap_.data(); }
  int* Data() { return size_ <= kInline ? inline_.data() : heap_.data(); }

  std::array<int, kInline> inline_{};
  size_t size_ = 0;
  std::vector<int> heap_;
};

// A clause; it never changes after construction.
class MyClause {
 public:
  // From two lists of variable numbers, in any order; both are sorted ascending.
  MyClause(LiteralList negatives, LiteralList positives);
  // From the signs of variables 1 to 4: negative puts the variable among the negated literals,
  // positive among the unnegated ones, zero leaves it out. Only the sign counts.
  MyClause(int a, int b, int c, int d);

  const LiteralList& Negatives() const { return Negatives_; }
  const LiteralList& Positives() const { return Positives_; }
  bool IsEmpty() const { return Negatives_.Empty() && Positives_.Empty(); }

  // True when the other clause has the same literals.
  bool Equals(const MyClause& other) const;

  // Writes "\r\n LABEL " and the literals, negated ones first, as in "~1v~3v2", or "empty".
  void Print(ReportWriter& report, std::string_view label) const;

 private:
  LiteralList Negatives_;
  LiteralList Positives_;
};

}  // namespace tavrion
