// Literal lists: the ascending lists of variable numbers that a clause keeps for its negated and
// for its unnegated literals, and the two list operations that resolution is made of.
//
//   tavrion::LiteralList first;   // 1, 3
//   first.Append(1);
//   first.Append(3);
//   tavrion::LiteralList second = tavrion::LiteralList::FromBits(0b1100);  // 2, 3
//   tavrion::IntersectSorted(first, second);         // 3
//   tavrion::MergeSorted(true, first, second, 3);    // 1, 2
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tavrion {

// An ordered list of variable numbers. The first few items live inside the list itself, so a
// clause of up to four negated and four unnegated literals needs no memory of its own; longer
// lists keep their items on the heap.
class LiteralList {
 public:
  LiteralList() = default;
  LiteralList(const LiteralList& other);
  LiteralList& operator=(const LiteralList& other);
  LiteralList(LiteralList&& other) noexcept
      : size_(other.size_),
        bits_(other.bits_),
        inline_(other.inline_),
        heap_(std::move(other.heap_)) {
    other.Clear();
  }
  LiteralList& operator=(LiteralList&& other) noexcept {
    if (this != &other) {
      size_ = other.size_;
      bits_ = other.bits_;
      inline_ = other.inline_;
      heap_ = std::move(other.heap_);
      other.Clear();
    }
    return *this;
  }
  ~LiteralList() = default;

  // The ascending list of the numbers 0 to 31 whose bits are set.
  static LiteralList FromBits(uint32_t bits) {
    LiteralList list;
    list.bits_ = bits;
    uint32_t count = 0;
    for (; bits != 0 && count < kInline; bits &= bits - 1) {
      list.inline_[count++] = std::countr_zero(bits);
    }
    list.size_ = count;
    if (bits != 0) {
      list.AppendBits(bits);
    }
    return list;
  }

  void Append(int value) {
    const uint32_t bit = Bit(value);
    if (value < 0 || value >= kBitCount || (bits_ & bit) != 0) {
      size_ |= kNotSmallSet;
    }
    bits_ |= bit;
    const uint32_t count = Size();
    if (count < kInline) {
      inline_[count] = value;
      ++size_;
    } else {
      AppendToHeap(value);
    }
  }
  size_t Count() const { return Size(); }
  bool Empty() const { return Size() == 0; }
  int operator[](size_t index) const { return Data()[index]; }
  const int* begin() const { return Data(); }
  const int* end() const { return Data() + Size(); }
  // Sorts ascending by integer value.
  void Sort() {
    if (Size() > 1) {
      SortItems();
    }
  }
  // The position of the first item equal to `value`, or -1 when there is none.
  int IndexOf(int value) const;
  // One bit for each item, chosen by its value modulo 32. Lists with the same items have the
  // same bits, so lists whose bits differ are not equal, and lists without a common bit have no
  // common item.
  uint32_t Bits() const { return bits_; }
  // Whether the items are distinct numbers from 0 to 31. Such a list is a set that its bits
  // describe whole: two of them are equal exactly when their bits are, and IntersectSorted and
  // MergeSorted of two of them give the intersection and the union of their bits.
  bool IsSmallSet() const { return (size_ & kNotSmallSet) == 0; }

  // Item by item; a loop, since the lists are too short for memcmp to pay off.
  friend bool operator==(const LiteralList& x, const LiteralList& y) {
    if (x.Size() != y.Size() || x.bits_ != y.bits_) {
      return false;
    }
    const int* xs = x.Data();
    const int* ys = y.Data();
    for (size_t i = 0; i < x.Size(); ++i) {
      if (xs[i] != ys[i]) {
        return false;
      }
    }
    return true;
  }

 private:
  static constexpr uint32_t kInline = 4;
  static constexpr int kBitCount = 32;
  // The top bit of size_: set when the items are not a small set.
  static constexpr uint32_t kNotSmallSet = uint32_t{1} << 31;
  static uint32_t Bit(int value) {
    return uint32_t{1} << (static_cast<uint32_t>(value) % uint32_t{kBitCount});
  }
  // Room on the heap for `size` items: twice the inline room at least, then powers of two, so
  // that the size alone tells when the heap is full.
  static size_t HeapCapacity(size_t size);
  void AppendToHeap(int value);
  // Appends the numbers whose bits are set, ascending.
  void AppendBits(uint32_t bits);
  // Leaves the list empty, as a list whose items have moved away.
  void Clear() {
    size_ = 0;
    bits_ = 0;
  }
  uint32_t Size() const { return size_ & ~kNotSmallSet; }
  void SortItems();
  const int* Data() const { return Size() <= kInline ? inline_.data() : heap_.get(); }
  int* Data() { return Size() <= kInline ? inline_.data() : heap_.get(); }

  // 32 bytes in all, so that a clause of two lists fills one cache line.
  uint32_t size_ = 0;  // the number of items, with kNotSmallSet
  uint32_t bits_ = 0;
  std::array<int, kInline> inline_{};
  std::unique_ptr<int[]> heap_;  // the items, once there are more than kInline
};

// The values common to two ascending lists, ascending.
LiteralList IntersectSorted(const LiteralList& first, const LiteralList& second);

// The ascending union of two ascending lists, without `excluded` when `exclude` is true. Only
// equal values at the heads of the two lists collapse; a value repeated in one list stays so.
LiteralList MergeSorted(bool exclude, const LiteralList& first, const LiteralList& second,
                        int excluded);

}  // namespace tavrion
