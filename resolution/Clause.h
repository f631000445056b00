// Clauses: disjunctions of literals over variables numbered from 1, kept as two ascending lists
// of variable numbers, one for the negated and one for the unnegated literals.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

  void Append(int value) {
    const uint32_t bit = Bit(value);
    if (value < 0 || value >= 32 || (bits_ & bit) != 0) {
      small_set_ = false;
    }
    bits_ |= bit;
    if (size_ < kInline) {
      inline_[size_++] = value;
    } else {
      AppendToHeap(value);
    }
  }
  size_t Count() const { return size_; }
  bool Empty() const { return size_ == 0; }
  int operator[](size_t index) const { return Data()[index]; }
  const int* begin() const { return Data(); }
  const int* end() const { return Data() + size_; }
  // Sorts ascending by integer value.
  void Sort() {
    if (size_ > 1) {
      SortItems();
    }
  }
  // The position of the first item equal to `value`, or -1 when there is none.
  int IndexOf(int value) const;
  // One bit for each item, chosen by its value modulo 32. Lists with the same items have the
  // same bits, so lists whose bits differ are not equal.
  uint32_t Bits() const { return bits_; }
  // Whether the items are distinct numbers from 0 to 31. Such a list is a set that its bits
  // describe whole: two of them are equal exactly when their bits are, and IntersectSorted and
  // MergeSorted of two of them give the intersection and the union of their bits.
  bool IsSmallSet() const { return small_set_; }
  // The ascending list of the numbers whose bits are set.
  static LiteralList FromBits(uint32_t bits);

  // Item by item; a loop, since the lists are too short for memcmp to pay off.
  friend bool operator==(const LiteralList& x, const LiteralList& y) {
    if (x.size_ != y.size_ || x.bits_ != y.bits_) {
      return false;
    }
    const int* xs = x.Data();
    const int* ys = y.Data();
    for (size_t i = 0; i < x.size_; ++i) {
      if (xs[i] != ys[i]) {
        return false;
      }
    }
    return true;
  }

 private:
  static constexpr size_t kInline = 5;
  static uint32_t Bit(int value) { return uint32_t{1} << (static_cast<uint32_t>(value) % 32); }
  void AppendToHeap(int value);
  void SortItems();
  const int* Data() const { return size_ <= kInline ? inline_.data() : heap_.data(); }
  int* Data() { return size_ <= kInline ? inline_.data() : heap_.data(); }

  // A clause holds two lists; kept within 56 bytes, a clause stays small enough for the
  // allocator's fastest bins.
  std::array<int, kInline> inline_{};
  uint32_t size_ = 0;
  uint32_t bits_ = 0;
  bool small_set_ = true;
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
  // Whether both lists are small sets (see LiteralList::IsSmallSet).
  bool IsSmallSet() const { return Negatives_.IsSmallSet() && Positives_.IsSmallSet(); }

  // True when the other clause has the same literals.
  bool Equals(const MyClause& other) const {
    return Negatives_ == other.Negatives_ && Positives_ == other.Positives_;
  }

  // Writes "\r\n LABEL " and the literals, negated ones first, as in "~1v~3v2", or "empty".
  void Print(ReportWriter& report, std::string_view label) const;

 private:
  LiteralList Negatives_;
  LiteralList Positives_;
};

}  // namespace tavrion
