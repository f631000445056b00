// Literal lists and the two operations on ascending lists that resolution needs.
//
// IntersectSorted finds the variables in which two clauses clash; MergeSorted builds a
// resolvent's lists from its parents' and leaves out the variable resolved upon. Both walk their
// inputs once, front to back, as two sorted sequences are walked in a merge: the intersection
// keeps one position in the second list that never moves back, and stops as soon as the second
// list is used up; the merge emits the smaller head, or one copy of two equal heads, so only
// equal values at the heads collapse and a value repeated within one input stays repeated.
// When both inputs are small sets, the walk comes down to the intersection or the union of
// their masks, and so does the result.
//
// A small set is kept as its mask alone: building, copying and comparing one is a matter of a
// word, which is what makes the clauses of the experiments cheap. Any other list keeps its
// items, the first four inline and longer lists in a heap array whose size, twice the inline
// room and then powers of two, follows from the number of items alone. A list turns into items
// when an append breaks the small set's order, and back into a mask when sorting makes it one.
#include "LiteralList.h"

#include <algorithm>

namespace tavrion {

LiteralList::LiteralList(const LiteralList& other)
    : size_(other.size_), bits_(other.bits_), inline_(other.inline_) {
  if (!other.IsSmallSet() && other.ItemCount() > kInline) {
    heap_ = std::make_unique_for_overwrite<int[]>(HeapCapacity(other.ItemCount()));
    std::copy_n(other.heap_.get(), other.ItemCount(), heap_.get());
  }
}

LiteralList& LiteralList::operator=(const LiteralList& other) {
  if (this != &other) {
    *this = LiteralList(other);
  }
  return *this;
}

size_t LiteralList::HeapCapacity(size_t size) {
  return std::max(size_t{2} * kInline, std::bit_ceil(size));
}

bool LiteralList::ItemsEqual(const LiteralList& x, const LiteralList& y) {
  return std::equal(x.Data(), x.Data() + x.ItemCount(), y.Data());
}

void LiteralList::ToItems() {
  const size_t count = Count();
  if (count > kInline) {
    heap_ = std::make_unique_for_overwrite<int[]>(HeapCapacity(count));
  }
  int* item = count > kInline ? heap_.get() : inline_.data();
  for (uint32_t bits = bits_; bits != 0; bits &= bits - 1) {
    *item++ = std::countr_zero(bits);
  }
  size_ = static_cast<uint32_t>(count) | kItems;
}

void LiteralList::AppendItem(int value) {
  if (IsSmallSet()) {
    ToItems();
  }
  const size_t count = ItemCount();
  if (count == kInline || (count > kInline && count == HeapCapacity(count))) {
    auto grown = std::make_unique_for_overwrite<int[]>(HeapCapacity(count + 1));
    std::copy_n(Data(), count, grown.get());
    heap_ = std::move(grown);
  }
  (count < kInline ? inline_.data() : heap_.get())[count] = value;
  bits_ |= Bit(value);
  ++size_;
}

void LiteralList::SortItems() {
  int* items = Data();
  const size_t count = ItemCount();
  // Resolvents arrive sorted from MergeSorted; only the check is left to do for them.
  if (!std::is_sorted(items, items + count)) {
    std::sort(items, items + count);
  }
  // Sorted, the items are a small set when they are distinct numbers below 32, which their bits
  // then count exactly.
  const bool small = items[0] >= 0 && items[count - 1] < kBitCount &&
                     std::adjacent_find(items, items + count) == items + count;
  if (small) {
    heap_.reset();
    size_ = 0;
  }
}

int LiteralList::IndexOf(int value) const {
  if (IsSmallSet()) {
    if (value < 0 || value >= kBitCount || (bits_ & Bit(value)) == 0) {
      return -1;
    }
    return std::popcount(bits_ & (Bit(value) - 1));
  }
  const int* found = std::find(Data(), Data() + ItemCount(), value);
  return found == Data() + ItemCount() ? -1 : static_cast<int>(found - Data());
}

LiteralList IntersectSorted(const LiteralList& first, const LiteralList& second) {
  if (first.IsSmallSet() && second.IsSmallSet()) {
    return LiteralList::FromBits(first.Bits() & second.Bits());
  }
  LiteralList result;
  auto p = second.begin();
  const auto p_end = second.end();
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
  if (first.IsSmallSet() && second.IsSmallSet()) {
    uint32_t bits = first.Bits() | second.Bits();
    if (exclude && excluded >= 0 && excluded < 32) {
      bits &= ~(uint32_t{1} << excluded);
    }
    return LiteralList::FromBits(bits);
  }
  LiteralList result;
  const auto emit = [&](int value) {
    if (!exclude || value != excluded) {
      result.Append(value);
    }
  };
  auto x = first.begin();
  const auto x_end = first.end();
  auto y = second.begin();
  const auto y_end = second.end();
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
