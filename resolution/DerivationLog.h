// Every clause a prover makes, with the two it was resolved from, so that a refutation can be
// read back from the empty clause. Literals are coded as 2 * variable + 1 for a negated one and
// 2 * variable for an unnegated one, and a clause keeps them ascending, which sorts them by
// variable and puts the greatest variable last.
//
//   tavrion::DerivationLog log;
//   const uint32_t a = log.AddInput(1, std::vector<uint32_t>{tavrion::CodeOf(1)});
//   const uint32_t b = log.AddInput(2, std::vector<uint32_t>{tavrion::CodeOf(-1)});
//   const uint32_t empty = log.AddDerived({}, a, b);
//   tavrion::Refutation refutation = log.RefutationOf(empty);  // 1, 2, then 3 from 1 and 2
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Refutation.h"

namespace tavrion {

inline uint32_t CodeOf(int literal) {
  return literal < 0 ? 2 * static_cast<uint32_t>(-static_cast<int64_t>(literal)) + 1
                     : 2 * static_cast<uint32_t>(literal);
}
inline int VariableOf(uint32_t code) {
  return static_cast<int>(code >> 1);
}
inline bool IsNegated(uint32_t code) {
  return (code & 1) != 0;
}
inline uint32_t Complement(uint32_t code) {
  return code ^ 1;
}

// The signature of a clause: the mask word of ClauseStore.h, with variable v on bit v mod 32 of
// the negated half or the unnegated half. A clause whose signature has a bit that another's
// lacks is not a subset of it.
inline uint64_t SignatureOf(std::span<const uint32_t> codes) {
  uint64_t word = 0;
  for (const uint32_t code : codes) {
    word |= uint64_t{1} << ((VariableOf(code) & 31) + (IsNegated(code) ? 32 : 0));
  }
  return word;
}
// The variables of a signature, whatever their signs.
inline uint32_t VariablesOf(uint64_t signature) {
  return static_cast<uint32_t>(signature) | static_cast<uint32_t>(signature >> 32);
}

// Signed variable numbers, the negated ones first, each part ascending by variable.
std::vector<int> SignedLiterals(std::span<const uint32_t> codes);

class DerivationLog {
 public:
  static constexpr uint32_t kNoParent = UINT32_MAX;

  // Records an input clause with its id; returns its index in the log.
  uint32_t AddInput(int64_t id, std::span<const uint32_t> codes);
  // Records a clause resolved from the clauses at `left` and `right`, with the next derived
  // id; returns its index.
  uint32_t AddDerived(std::span<const uint32_t> codes, uint32_t left, uint32_t right);
  // The id derived clauses start from; only before the first is recorded.
  void SetFirstDerivedId(int64_t id) {
    first_derived_id_ = id;
    next_id_ = id;
  }

  size_t Size() const { return ids_.size(); }
  std::span<const uint32_t> Codes(uint32_t index) const {
    return {codes_.data() + starts_[index], starts_[index + 1] - starts_[index]};
  }
  int64_t Id(uint32_t index) const { return ids_[index]; }
  uint32_t Left(uint32_t index) const { return left_[index]; }
  uint32_t Right(uint32_t index) const { return right_[index]; }

  // The clauses the clause at `index` depends on, itself last, in the order of the log, with
  // their ids; the walk back keeps a stack of its own.
  Refutation RefutationOf(uint32_t index) const;

 private:
  uint32_t Push(int64_t id, std::span<const uint32_t> codes, uint32_t left, uint32_t right);

  std::vector<uint32_t> codes_;
  std::vector<size_t> starts_ = {0};
  std::vector<int64_t> ids_;
  std::vector<uint32_t> left_;
  std::vector<uint32_t> right_;
  int64_t first_derived_id_ = 1;
  int64_t next_id_ = 1;
};

}  // namespace tavrion
