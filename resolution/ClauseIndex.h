// An index of a large clause set's clauses by a hash of their literals, so that the test for a
// clause already in the set looks at the few clauses with the same hash instead of all of them.
//
//   tavrion::ClauseIndex index;
//   index.Insert(hash, position);
//   bool found = index.Any(hash, [&](uint32_t position) { return Same(position); });
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavrion {

// A table from 32-bit hashes to positions in a clause set. It tells only where to look: the
// caller compares the clauses at the positions it is given.
class ClauseIndex {
 public:
  bool Empty() const { return count_ == 0; }
  // Records that the clause at `position` has `hash`.
  void Insert(uint32_t hash, uint32_t position);
  // Whether `match` accepts one of the positions recorded with `hash`; asks about those only.
  template <typename Match>
  bool Any(uint32_t hash, Match match) const {
    if (slots_.empty()) {
      return false;
    }
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask; slots_[at].Filled(); at = (at + 1) & mask) {
      if (slots_[at].Hash == hash && match(slots_[at].Position())) {
        return true;
      }
    }
    return false;
  }

 private:
  // Open addressing with linear probing; a slot holds a position plus one, 0 when free.
  struct Slot {
    uint32_t Hash = 0;
    uint32_t PositionPlusOne = 0;

    bool Filled() const { return PositionPlusOne != 0; }
    uint32_t Position() const { return PositionPlusOne - 1; }
  };
  void Place(Slot slot);
  // Doubles the table and places every position anew.
  void Grow();

  std::vector<Slot> slots_;  // a power of two in size, at most half filled
  size_t count_ = 0;
};

}  // namespace tavrion
