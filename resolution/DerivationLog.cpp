#include "DerivationLog.h"

namespace tavrion {

std::vector<int> SignedLiterals(std::span<const uint32_t> codes) {
  std::vector<int> literals;
  literals.reserve(codes.size());
  for (const uint32_t code : codes) {
    if (IsNegated(code)) {
      literals.push_back(-VariableOf(code));
    }
  }
  for (const uint32_t code : codes) {
    if (!IsNegated(code)) {
      literals.push_back(VariableOf(code));
    }
  }
  return literals;
}

uint32_t DerivationLog::Push(int64_t id, std::span<const uint32_t> codes, uint32_t left,
                             uint32_t right) {
  codes_.insert(codes_.end(), codes.begin(), codes.end());
  starts_.push_back(codes_.size());
  ids_.push_back(id);
  left_.push_back(left);
  right_.push_back(right);
  return static_cast<uint32_t>(ids_.size() - 1);
}

uint32_t DerivationLog::AddInput(int64_t id, std::span<const uint32_t> codes) {
  return Push(id, codes, kNoParent, kNoParent);
}

uint32_t DerivationLog::AddDerived(std::span<const uint32_t> codes, uint32_t left, uint32_t right) {
  return Push(next_id_++, codes, left, right);
}

Refutation DerivationLog::RefutationOf(uint32_t index) const {
  std::vector<bool> needed(ids_.size(), false);
  std::vector<uint32_t> pending = {index};
  while (!pending.empty()) {
    const uint32_t k = pending.back();
    pending.pop_back();
    if (needed[k]) {
      continue;
    }
    needed[k] = true;
    if (left_[k] != kNoParent) {
      pending.push_back(left_[k]);
      pending.push_back(right_[k]);
    }
  }
  Refutation refutation;
  refutation.FirstDerivedId = first_derived_id_;
  // Inputs first, in the order of their ids, then the derived clauses in the order made.
  for (const bool inputs : {true, false}) {
    for (uint32_t k = 0; k <= index; ++k) {
      if (!needed[k] || (left_[k] == kNoParent) != inputs) {
        continue;
      }
      RefutationStep step;
      step.Id = ids_[k];
      step.Literals = SignedLiterals(Codes(k));
      if (!inputs) {
        step.Left = ids_[left_[k]];
        step.Right = ids_[right_[k]];
      }
      refutation.Steps.push_back(std::move(step));
    }
  }
  return refutation;
}

}  // namespace tavrion
