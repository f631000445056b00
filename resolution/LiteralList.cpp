// Literal lists and the two operations on ascending lists that resolution needs.
//
// IntersectSorted finds the variables in which two clauses clash; MergeSorted builds a
// resolvent's lists from its parents' and leaves out the variable resolved upon. Both walk their
// inputs once, front to back, as two sorted sequences are walked in a merge: the intersection
// keeps one position in the second list that never moves back, and stops as soon as the second
// list is used up; the merge emits the smaller head, or one copy of two equal heads, so only
// equal values at the heads collapse and a value repeated within one input stays repeated.
//
// A list keeps its first four items inline, which covers every clause the experiments build;
// beyond that it moves its items to a heap array whose size, twice the inline room and then
// powers of two, follows from the number of items alone.
#include "LiteralList.h"

#include <algorithm>
#include <bit>

namespace tavrion {

LiteralList::LiteralList(const LiteralList& other)
    : size_(other.size_), bits_(other.bits_), inline_(other.inline_) {
  if (other.Size() > kInline) {
    heap_ = std::make_unique_for_overwrite<int[]>(HeapCapacity(other.Size()));
    std::copy(other.begin(), other.end(), heap_.get());
  }
}

LiteralList& LiteralList::operator=(const LiteralList& other) {
  if (this != &other) {
    *this = LiteralList(other);
  }
  return *this;
}

void LiteralList::AppendBits(uint32_t bits) {
  for (; bits != 0; bits &= bits - 1) {
    AppendToHeap(std::countr_zero(bits));
  }
}

size_t LiteralList::HeapCapacity(size_t size) {
  return std::max(size_t{2} * kInline, std::bit_ceil(size));
}

void LiteralList::AppendToHeap(int value) {
  const size_t size = Size();
  if (size == kInline || size == HeapCapacity(size)) {
    auto grown = std::make_unique_for_overwrite<int[]>(HeapCapacity(size + 1));
    std::copy(begin(), end(), grown.get());
    heap_ = std::move(grown);
  }
  heap_[size] = value;
  ++size_;
}

void LiteralList::SortItems() {
  // Resolvents arrive sorted from MergeSorted; only the check is left to do for them.
  if (!std::is_sorted(begin(), end())) {
    std::sort(Data(), Data() + Size());
  }
}

int LiteralList::IndexOf(int value) const {
  const int* found = std::find(begin(), end(), value);
  return found == end() ? -1 : static_cast<int>(found - begin());
}

LiteralList IntersectSorted(const LiteralList& first, const LiteralList& second) {
  LiteralList result;
  const int* p = second.begin();
  const int* const p_end = second.end();
  for (const int x : first) {
    while (p != p_end && *p < x) {
      ++p;
    }
    if (p == p_end) {
      break;  // the rest of the first list cannot meet anything
    }
    if (*p == x) {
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
