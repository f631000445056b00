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
#include <iterator>
#include <memory>

namespace tavrion {

// An ordered list of variable numbers, in one of two forms. A list of distinct numbers from 0 to
// 31 in ascending order (every list of the experiments' clauses) is held as its bit mask alone;
// any other list holds its items, the first four inside the list itself and longer ones on the
// heap.
class LiteralList {
 public:
  // Reads the items front to back, in either form.
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = int;
    using difference_type = std::ptrdiff_t;
    using pointer = const int*;
    using reference = int;

    Iterator() = default;
    int operator*() const { return item_ != nullptr ? *item_ : std::countr_zero(bits_); }
    Iterator& operator++() {
      if (item_ != nullptr) {
        ++item_;
      } else {
        bits_ &= bits_ - 1;
      }
      return *this;
    }
    Iterator operator++(int) {
      const Iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const Iterator& other) const = default;

   private:
    friend class LiteralList;
    Iterator(const int* item, uint32_t bits) : item_(item), bits_(bits) {}

    const int* item_ = nullptr;  // the next item of a list of items
    uint32_t bits_ = 0;          // the items still to come of a list of bits
  };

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
    return list;
  }

  void Append(int value) {
    if (IsSmallSet() && value >= 0 && value < kBitCount && bits_ < Bit(value)) {
      bits_ |= Bit(value);  // above every item so far: the list stays a small set
    } else {
      AppendItem(value);
    }
  }
  size_t Count() const {
    return IsSmallSet() ? static_cast<size_t>(std::popcount(bits_)) : size_ & ~kItems;
  }
  bool Empty() const { return IsSmallSet() ? bits_ == 0 : Count() == 0; }
  int operator[](size_t index) const { return IsSmallSet() ? NthBit(bits_, index) : Data()[index]; }
  Iterator begin() const { return IsSmallSet() ? Iterator(nullptr, bits_) : Iterator(Data(), 0); }
  Iterator end() const {
    return IsSmallSet() ? Iterator(nullptr, 0) : Iterator(Data() + ItemCount(), 0);
  }
  // Sorts ascending by integer value.
  void Sort() {
    if (!IsSmallSet() && Count() > 1) {
      SortItems();
    }
  }
  // The position of the first item equal to `value`, or -1 when there is none.
  int IndexOf(int value) const;
  // One bit for each item, chosen by its value modulo 32. Lists with the same items have the
  // same bits, so lists whose bits differ are not equal, and lists without a common bit have no
  // common item.
  uint32_t Bits() const { return bits_; }
  // Whether the items are distinct numbers from 0 to 31 in ascending order. Such a list is a set
  // that its bits describe whole: two of them are equal exactly when their bits are, and
  // IntersectSorted and MergeSorted of two of them give the intersection and the union of their
  // bits. A list of any other items is never equal to one of them. A small set holds no memory
  // beyond the list itself.
  bool IsSmallSet() const { return (size_ & kItems) == 0; }

  friend bool operator==(const LiteralList& x, const LiteralList& y) {
    if (x.size_ != y.size_ || x.bits_ != y.bits_) {
      return false;
    }
    return x.IsSmallSet() || ItemsEqual(x, y);
  }

 private:
  static constexpr uint32_t kInline = 4;
  static constexpr int kBitCount = 32;
  // The top bit of size_: set when the list holds its items, clear when its bits alone.
  static constexpr uint32_t kItems = uint32_t{1} << 31;
  // The number of items of a list of items.
  size_t ItemCount() const { return size_ & ~kItems; }

  static uint32_t Bit(int value) {
    return uint32_t{1} << (static_cast<uint32_t>(value) % uint32_t{kBitCount});
  }
  // The number of the bit at position `index` among the set bits, counted from the lowest.
  static int NthBit(uint32_t bits, size_t index) {
    for (; index > 0; --index) {
      bits &= bits - 1;
    }
    return std::countr_zero(bits);
  }
  // Room on the heap for `size` items: twice the inline room at least, then powers of two, so
  // that the size alone tells when the heap is full.
  static size_t HeapCapacity(size_t size);
  static bool ItemsEqual(const LiteralList& x, const LiteralList& y);
  // Appends to a list of items, turning a small set into its items first.
  void AppendItem(int value);
  // Writes out the items of a small set; the list holds its items from then on.
  void ToItems();
  void SortItems();
  // Leaves the list empty, as a list whose items have moved away.
  void Clear() {
    size_ = 0;
    bits_ = 0;
  }
  // The items of a list of items.
  const int* Data() const { return ItemCount() <= kInline ? inline_.data() : heap_.get(); }
  int* Data() { return ItemCount() <= kInline ? inline_.data() : heap_.get(); }

  // 32 bytes in all, so that a clause of two lists fills one cache line.
  uint32_t size_ = 0;  // for a list of items, the number of items with kItems; else 0
  uint32_t bits_ = 0;
  std::array<int, kInline> inline_{};  // the items of a short list of items
  std::unique_ptr<int[]> heap_;        // the items of a longer one
};

// The values common to two ascending lists, ascending.
LiteralList IntersectSorted(const LiteralList& first, const LiteralList& second);

// The ascending union of two ascending lists, without `excluded` when `exclude` is true. Only
// equal values at the heads of the two lists collapse; a value repeated in one list stays so.
LiteralList MergeSorted(bool exclude, const LiteralList& first, const LiteralList& second,
                        int excluded);

}  // namespace tavrion
