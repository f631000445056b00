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
    owning_ = false;
    heap_.reset();
    TakeFrom(other);
  }
  return *this;
}

void ClauseStore::TakeFrom(ClauseStore& other) noexcept {
  if (other.heap_) {
    heap_ = std::move(other.heap_);
  } else {
    for (size_t k = 0; k < other.size_; ++k) {
      std::construct_at(&inline_.Items[k], std::move(other.inline_.Items[k]));
      std::construct_at(&inline_origins_.Items[k], other.inline_origins_.Items[k]);
    }
    std::copy_n(other.inline_masks_.begin(), other.size_, inline_masks_.begin());
    owning_ = other.owning_;
    other.DestroyInline();
  }
  size_ = other.size_;
  other.size_ = 0;
  other.owning_ = false;
}

const MyClause& ClauseStore::AppendToHeap(ClauseOrigin origin, MyClause clause) {
  if (!heap_) {
    auto heap = std::make_unique<Heap>();
    const size_t capacity = 2 * kInline;
    heap->Clauses.reserve(capacity);
    heap->Origins.reserve(capacity);
    heap->Masks.reserve(capacity);
    std::move(inline_.Items.begin(), inline_.Items.begin() + static_cast<std::ptrdiff_t>(size_),
              std::back_inserter(heap->Clauses));
    heap->Origins.assign(inline_origins_.Items.begin(), inline_origins_.Items.begin() + size_);
    heap->Masks.assign(inline_masks_.begin(), inline_masks_.begin() + size_);
    DestroyInline();
    heap_ = std::move(heap);
  }
  const MyClause& placed = heap_->Clauses.emplace_back(std::move(clause));
  heap_->Origins.push_back(origin);
  heap_->Masks.push_back(MaskWord(placed.Masks()));
  ++size_;
  return placed;
}

void ClauseStore::DestroyInline() {
  if (!heap_ && owning_) {
    std::destroy_n(inline_.Items.begin(), size_);
  }
}

}  // namespace tavrion
