// The memory of one clause set: its clauses side by side, each clause's origin and masks in
// arrays beside them. Room for the first sixteen is part of the store itself, so a small set is
// made, filled and destroyed without a call to the heap; a seventeenth clause moves all of them
// into heap arrays, which then grow as vectors do.
//
//   tavrion::ClauseStore store;
//   store.Append(tavrion::ClauseOrigin{}, tavrion::MyClause(1, -2, 0, 0));
//   store.Clauses()[0];  // ~2 v 1
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "Clause.h"

namespace tavrion {

// Where a clause of a set came from: the positions in the set of the two clauses it was resolved
// from, the earlier first, or -1 and -1 for a clause given to Add.
struct ClauseOrigin {
  int Left = -1;
  int Right = -1;

  bool IsResolvent() const { return Left >= 0; }
};

// A clause's two masks (MyClause::Masks) in one word, the negated literals' in the high half:
// two clauses of small sets are equal exactly when their words are.
inline uint64_t MaskWord(MyClause::Bits bits) {
  return (uint64_t{bits.Negatives} << 32) | bits.Positives;
}
inline uint32_t NegativeMask(uint64_t word) {
  return static_cast<uint32_t>(word >> 32);
}
inline uint32_t PositiveMask(uint64_t word) {
  return static_cast<uint32_t>(word);
}
// One of 64 bits, chosen by the top bits of a multiplicative hash of a mask word: a word whose
// bit is clear in a filter of the words present is not among them.
inline uint64_t FilterBit(uint64_t word) {
  return uint64_t{1} << ((word * 0x9E3779B97F4A7C15) >> 58);
}

// The clauses of one set in order, each with its origin and its mask word beside it.
class ClauseStore {
 public:
  ClauseStore() = default;
  ClauseStore(ClauseStore&& other) noexcept;
  ClauseStore& operator=(ClauseStore&& other) noexcept;
  ClauseStore(const ClauseStore&) = delete;
  ClauseStore& operator=(const ClauseStore&) = delete;
  ~ClauseStore() {
    if (!heap_ && owning_) {
      DestroyInline();
    }
  }

  size_t Size() const { return size_; }
  std::span<const MyClause> Clauses() const {
    return {heap_ ? heap_->Clauses.data() : inline_.Items.data(), size_};
  }
  std::span<const ClauseOrigin> Origins() const {
    return {heap_ ? heap_->Origins.data() : inline_origins_.Items.data(), size_};
  }
  // The mask word (MaskWord) of each clause.
  std::span<const uint64_t> Masks() const {
    return {heap_ ? heap_->Masks.data() : inline_masks_.data(), size_};
  }
  const MyClause& operator[](size_t position) const { return Clauses()[position]; }
  uint64_t Mask(size_t position) const { return Masks()[position]; }

  // Builds a clause at the end from `args` (MyClause's constructor arguments, or a clause to
  // move) and records its origin beside it.
  template <typename... Args>
  const MyClause& Append(ClauseOrigin origin, Args&&... args) {
    if (heap_ || size_ == kInline) {
      return AppendToHeap(origin, MyClause(std::forward<Args>(args)...));
    }
    const MyClause* placed = std::construct_at(&inline_.Items[size_], std::forward<Args>(args)...);
    std::construct_at(&inline_origins_.Items[size_], origin);
    inline_masks_[size_] = MaskWord(placed->Masks());
    owning_ = owning_ || !placed->IsSmallSet();
    ++size_;
    return *placed;
  }

  // Destroys the last clause and forgets its origin.
  void PopBack() {
    --size_;
    if (heap_) {
      heap_->Clauses.pop_back();
      heap_->Origins.pop_back();
      heap_->Masks.pop_back();
    } else {
      std::destroy_at(&inline_.Items[size_]);
    }
  }

 private:
  static constexpr size_t kInline = 16;

  // The arrays that take the clauses once the inline room is full.
  struct Heap {
    std::vector<MyClause> Clauses;
    std::vector<ClauseOrigin> Origins;
    std::vector<uint64_t> Masks;
  };

  // Appends to the heap arrays, moving the inline clauses there first when they are full.
  const MyClause& AppendToHeap(ClauseOrigin origin, MyClause clause);
  // Takes the clauses of `other` into this store, which is empty, and leaves `other` empty.
  void TakeFrom(ClauseStore& other) noexcept;
  // Destroys the inline clauses. A clause of small sets holds no memory beyond itself and its
  // destructor does nothing, so unless one of them is of another kind they are left as they are.
  void DestroyInline();

  // Inline room for clauses and their origins, built one by one as they come. A union leaves
  // it unbuilt.
  template <typename T>
  union InlineRoom {
    InlineRoom() {}   // NOLINT(modernize-use-equals-default): builds nothing
    ~InlineRoom() {}  // NOLINT(modernize-use-equals-default): the store destroys what it built
    InlineRoom(const InlineRoom&) = delete;
    InlineRoom& operator=(const InlineRoom&) = delete;
    InlineRoom(InlineRoom&&) = delete;
    InlineRoom& operator=(InlineRoom&&) = delete;
    std::array<T, kInline> Items;
  };

  size_t size_ = 0;
  bool owning_ = false;  // whether an inline clause is not of small sets
  InlineRoom<MyClause> inline_;
  InlineRoom<ClauseOrigin> inline_origins_;
  std::array<uint64_t, kInline> inline_masks_;  // only the first size_ are ever read
  std::unique_ptr<Heap> heap_;                  // all the clauses, once there are more than kInline
};

}  // namespace tavrion
