// Moving a clause store's clauses: into the heap arrays when the inline room is full, and from
// one store into another. A store whose clauses are inline moves them one by one; one whose
// clauses are on the heap hands over its arrays.
#include "ClauseStore.h"

#include <algorithm>
#include <iterator>

namespace tavrion {

ClauseStore::ClauseStore(ClauseStore&& other) noexcept {
  TakeFrom(other);
}

ClauseStore& ClauseStore::operator=(ClauseStore&& other) noexcept {
  if (this != &other) {
    DestroyInline();
    size_ = 0;
    spilled_ = false;
    TakeFrom(other);
  }
  return *this;
}

void ClauseStore::TakeFrom(ClauseStore& other) noexcept {
  heap_clauses_ = std::move(other.heap_clauses_);
  heap_origins_ = std::move(other.heap_origins_);
  heap_masks_ = std::move(other.heap_masks_);
  if (!other.spilled_) {
    for (size_t k = 0; k < other.size_; ++k) {
      std::construct_at(&inline_.Items[k], std::move(other.inline_.Items[k]));
      std::construct_at(&inline_origins_.Items[k], other.inline_origins_.Items[k]);
    }
    std::copy_n(other.inline_masks_.begin(), other.size_, inline_masks_.begin());
  }
  size_ = other.size_;
  spilled_ = other.spilled_;
  other.DestroyInline();
  other.size_ = 0;
  other.spilled_ = false;
  other.heap_clauses_.clear();
  other.heap_origins_.clear();
  other.heap_masks_.clear();
}

const MyClause& ClauseStore::AppendToHeap(ClauseOrigin origin, MyClause clause) {
  if (!spilled_) {
    Spill();
  }
  const MyClause& placed = heap_clauses_.emplace_back(std::move(clause));
  heap_origins_.push_back(origin);
  heap_masks_.push_back(MaskWord(placed.Masks()));
  ++size_;
  return placed;
}

void ClauseStore::Spill() {
  const size_t capacity = 2 * kInline;
  heap_clauses_.reserve(capacity);
  heap_origins_.reserve(capacity);
  heap_masks_.reserve(capacity);
  std::move(inline_.Items.begin(), inline_.Items.begin() + static_cast<std::ptrdiff_t>(size_),
            std::back_inserter(heap_clauses_));
  heap_origins_.assign(inline_origins_.Items.begin(), inline_origins_.Items.begin() + size_);
  heap_masks_.assign(inline_masks_.begin(), inline_masks_.begin() + size_);
  DestroyInline();
  spilled_ = true;
}

void ClauseStore::DestroyInline() {
  if (!spilled_) {
    std::destroy_n(inline_.Items.begin(), size_);
  }
}

}  // namespace tavrion
