// The hash table behind ClauseIndex.
//
// Positions go into a power-of-two array of slots at the slot their hash names, or the next
// free one after it (linear probing). The table is kept at most half full, so a search for a
// hash that is absent ends after a slot or two at a free slot. Each slot keeps the whole 32-bit
// hash beside the position: a search compares clauses only where the hashes agree, and growing
// the table places every position anew without asking for any clause.
#include "ClauseIndex.h"

namespace tavrion {

namespace {

constexpr size_t kFirstSize = 64;

}  // namespace

void ClauseIndex::Insert(uint32_t hash, uint32_t position) {
  if (2 * (count_ + 1) > slots_.size()) {
    Grow();
  }
  Place({hash, position + 1});
  ++count_;
}

void ClauseIndex::Place(Slot slot) {
  const size_t mask = slots_.size() - 1;
  size_t at = slot.Hash & mask;
  while (slots_[at].Filled()) {
    at = (at + 1) & mask;
  }
  slots_[at] = slot;
}

void ClauseIndex::Grow() {
  std::vector<Slot> old(slots_.empty() ? kFirstSize : 2 * slots_.size());
  old.swap(slots_);
  for (const Slot& slot : old) {
    if (slot.Filled()) {
      Place(slot);
    }
  }
}

}  // namespace tavrion
