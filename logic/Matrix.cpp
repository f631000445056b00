// Whole truth tables, a block of rows at a time.
//
// A block spans the innermost variables completely (as many as fit in about 4096 rows), so
// within it the outer variables are constant. The postfix program runs once per block on a
// stack whose entries are either such a constant or a vector of the block's values: a variable
// is a pointer to its precomputed pattern, a connective applied to constants is one lookup,
// and only a connective with a varying operand costs a lookup per row. A connective with some
// constant operands is first folded into the smaller table of its varying ones, so every
// lookup per row is a whole-block loop of one, two or three operands, which the table lookups
// of TableLookup.h run with byte shuffles where the machine has them.
#include "Matrix.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace tavrion {

namespace {

constexpr size_t kBlockTarget = 4096;

}  // namespace
bool Matrix::IsFixed() const {
  return std::all_of(Entries.begin(), Entries.end(), [](const std::vector<ValueSet>& table) {
    return std::all_of(table.begin(), table.end(), IsSingle);
  });
}

std::string Matrix::ValueName(int value) const {
  return ValueNames.empty() ? std::to_string(value) : ValueNames[static_cast<size_t>(value)];
}

MatrixTables::MatrixTables(const Matrix& matrix)
    : values_(matrix.Values), tables_(matrix.Entries.size()) {
  for (size_t c = 0; c < matrix.Entries.size(); ++c) {
    for (const ValueSet allowed : matrix.Entries[c]) {
      tables_[c].push_back(static_cast<TruthValue>(Least(allowed)));
    }
  }
}

TableSet MatrixTables::View() const {
  TableSet view;
  view.Values = values_;
  view.Tables.assign(tables_.begin(), tables_.end());
  return view;
}

std::optional<uint64_t> RowCount(int values, size_t variables, uint64_t limit) {
  uint64_t rows = 1;
  for (size_t i = 0; i < variables; ++i) {
    if (rows > limit / static_cast<uint64_t>(values)) {
      return std::nullopt;
    }
    rows *= static_cast<uint64_t>(values);
  }
  if (rows > limit) {
    return std::nullopt;
  }
  return rows;
}

namespace {
void AssignRow(uint64_t row, int values, std::span<TruthValue> assignment) {
  for (size_t i = assignment.size(); i-- > 0;) {
    assignment[i] = static_cast<TruthValue>(row % static_cast<uint64_t>(values));
    row /= static_cast<uint64_t>(values);
  }
}
}  // namespace

std::vector<TruthValue> RowAssignment(uint64_t row, int values, size_t variables) {
  std::vector<TruthValue> assignment(variables, 0);
  AssignRow(row, values, assignment);
  return assignment;
}

TruthTableEvaluator::TruthTableEvaluator(const CompiledFormula& formula, const TableSet& tables,
                                         const TableLookup& lookup)
    : formula_(formula),
      values_(tables.Values),
      variables_(formula.Variables().size()),
      lookup_(&lookup) {
  assert(values_ >= kMinValues && values_ <= kMaxValues);
  Load(tables);
  const auto n = static_cast<size_t>(values_);
  for (size_t i = 0; i < variables_; ++i) {
    rows_ *= n;
  }
  while (inner_ < variables_ && block_size_ * n <= kBlockTarget) {
    block_size_ *= n;
    ++inner_;
  }
  patterns_.resize(inner_);
  size_t period = block_size_;  // of the inner variable being filled, outermost first
  for (size_t j = 0; j < inner_; ++j) {
    period /= n;
    std::vector<TruthValue>& pattern = patterns_[j];
    pattern.resize(block_size_);
    for (size_t i = 0; i < block_size_; ++i) {
      pattern[i] = static_cast<TruthValue>(i / period % n);
    }
  }
  outer_values_.resize(variables_ - inner_);
  folded_.resize(PaddedTableSize(TableSize(values_, kMaxArity - 1)));
  buffers_.resize(formula.StackHeight() * block_size_);
  stack_.reserve(formula.StackHeight());
}

void TruthTableEvaluator::Load(const TableSet& tables) {
  assert(tables.Values == values_);
  tables_.resize(tables.Tables.size());
  for (size_t c = 0; c < tables.Tables.size(); ++c) {
    const std::span<const TruthValue> table = tables.Tables[c];
    if (table.empty() || !formula_.Uses(c)) {
      continue;
    }
    tables_[c].assign(PaddedTableSize(table.size()), 0);
    std::copy(table.begin(), table.end(), tables_[c].begin());
  }
  Restart();
}

// Applies a connective to the entries on top of the stack, leaving its value in their place.
void TruthTableEvaluator::Apply(const FormulaStep& step, size_t count) {
  const TruthValue* table = tables_[step.Operand].data();
  const size_t base = stack_.size() - step.Arity;
  TruthValue* out = buffers_.data() + base * count;
  std::array<Entry, kMaxArity> operand{};
  std::array<const TruthValue*, kMaxArity> varying{};
  size_t index = 0;  // of the entry under the constant operands, in the folded table's units
  size_t vary = 0;
  for (size_t k = 0; k < step.Arity; ++k) {
    operand[k] = stack_[base + step.Slot[k]];
    index = index * static_cast<size_t>(values_) + operand[k].Constant;
    if (operand[k].Values != nullptr) {
      varying[vary++] = operand[k].Values;
    }
  }
  stack_.resize(base + 1);
  Entry& result = stack_[base];
  if (vary == 0) {
    result = Entry{nullptr, table[index]};
    return;
  }
  if (vary < step.Arity) {
    table = Fold(table, step.Arity, operand);
  }
  if (vary == 1) {
    lookup_->Unary(table, varying[0], out, count);
  } else if (vary == 2) {
    lookup_->Binary(table, values_, varying[0], varying[1], out, count);
  } else {
    lookup_->Ternary(table, values_, varying[0], varying[1], varying[2], out, count);
  }
  result = Entry{out, 0};
}

// The table of the varying operands alone, the constant ones fixed at their values.
const TruthValue* TruthTableEvaluator::Fold(const TruthValue* table, size_t arity,
                                            const std::array<Entry, kMaxArity>& operand) {
  const auto n = static_cast<size_t>(values_);
  size_t cells = 1;
  for (size_t k = 0; k < arity; ++k) {
    cells *= operand[k].Values != nullptr ? n : 1;
  }
  for (size_t cell = 0; cell < cells; ++cell) {
    size_t rest = cell;
    size_t index = 0;
    size_t weight = cells;
    for (size_t k = 0; k < arity; ++k) {
      size_t value = operand[k].Constant;
      if (operand[k].Values != nullptr) {
        weight /= n;
        value = rest / weight;
        rest %= weight;
      }
      index = index * n + value;
    }
    folded_[cell] = table[index];
  }
  return folded_.data();
}

std::span<const TruthValue> TruthTableEvaluator::Next() {
  if (next_row_ >= rows_) {
    return {};
  }
  block_start_ = next_row_;
  next_row_ += block_size_;

  // The outer variables' values in this block, outermost first.
  const size_t outer = outer_values_.size();
  uint64_t block = block_start_ / block_size_;
  for (size_t i = outer; i-- > 0;) {
    outer_values_[i] = static_cast<TruthValue>(block % static_cast<uint64_t>(values_));
    block /= static_cast<uint64_t>(values_);
  }

  const size_t count = block_size_;
  stack_.clear();
  for (const FormulaStep& step : formula_.Program()) {
    if (step.Op == FormulaStep::Kind::Variable) {
      Entry entry;
      if (step.Operand < outer) {
        entry.Constant = outer_values_[step.Operand];
      } else {
        entry.Values = patterns_[step.Operand - outer].data();
      }
      stack_.push_back(entry);
      continue;
    }
    Apply(step, count);
  }
  const Entry& result = stack_.back();
  if (result.Values != nullptr) {
    return {result.Values, count};
  }
  constant_block_.assign(count, result.Constant);
  return constant_block_;
}

std::optional<Witness> FindWitness(TruthTableEvaluator& evaluator, ValueSet designated) {
  Witness witness;
  if (FindWitness(evaluator, designated, witness)) {
    return witness;
  }
  return std::nullopt;
}

bool FindWitness(TruthTableEvaluator& evaluator, ValueSet designated, Witness& witness) {
  std::array<bool, 16> is_designated{};
  for (size_t v = 0; v < is_designated.size(); ++v) {
    is_designated[v] = Contains(designated, static_cast<int>(v));
  }
  evaluator.Restart();
  for (std::span<const TruthValue> block; !(block = evaluator.Next()).empty();) {
    const auto failing = std::find_if(block.begin(), block.end(),
                                      [&](TruthValue value) { return !is_designated[value]; });
    if (failing != block.end()) {
      witness.Row = evaluator.BlockStart() + static_cast<uint64_t>(failing - block.begin());
      witness.Assignment.resize(evaluator.Variables());
      AssignRow(witness.Row, evaluator.Values(), witness.Assignment);
      witness.Value = *failing;
      return true;
    }
  }
  return false;
}

std::optional<Witness> FindWitness(const CompiledFormula& formula, const TableSet& tables,
                                   ValueSet designated) {
  TruthTableEvaluator evaluator(formula, tables);
  return FindWitness(evaluator, designated);
}

std::optional<RuleCounterexample> FindRuleCounterexample(std::span<const CompiledFormula> premises,
                                                         const CompiledFormula& conclusion,
                                                         const TableSet& tables,
                                                         ValueSet designated) {
  // The premises and the conclusion side by side, block by block: their rows line up.
  std::vector<TruthTableEvaluator> evaluators;
  evaluators.reserve(premises.size() + 1);
  for (const CompiledFormula& premise : premises) {
    evaluators.emplace_back(premise, tables);
  }
  evaluators.emplace_back(conclusion, tables);
  std::vector<std::span<const TruthValue>> blocks(evaluators.size());
  while (true) {
    for (size_t f = 0; f < evaluators.size(); ++f) {
      blocks[f] = evaluators[f].Next();
    }
    if (blocks.back().empty()) {
      return std::nullopt;
    }
    const std::span<const TruthValue> last = blocks.back();
    for (size_t i = 0; i < last.size(); ++i) {
      if (Contains(designated, last[i])) {
        continue;
      }
      bool all = true;
      for (size_t f = 0; all && f + 1 < blocks.size(); ++f) {
        all = Contains(designated, blocks[f][i]);
      }
      if (!all) {
        continue;
      }
      RuleCounterexample counterexample;
      counterexample.Row = evaluators.back().BlockStart() + i;
      counterexample.Assignment =
          RowAssignment(counterexample.Row, tables.Values, conclusion.Variables().size());
      for (size_t f = 0; f + 1 < blocks.size(); ++f) {
        counterexample.Premises.push_back(blocks[f][i]);
      }
      counterexample.Conclusion = last[i];
      return counterexample;
    }
  }
}

std::optional<ModusPonensCounterexample> FindModusPonensCounterexample(
    std::span<const TruthValue> implication, int values, ValueSet designated) {
  const auto n = static_cast<size_t>(values);
  for (size_t x = 0; x < n; ++x) {
    if (!Contains(designated, static_cast<int>(x))) {
      continue;
    }
    for (size_t y = 0; y < n; ++y) {
      if (Contains(designated, implication[x * n + y]) &&
          !Contains(designated, static_cast<int>(y))) {
        return ModusPonensCounterexample{static_cast<TruthValue>(x), static_cast<TruthValue>(y)};
      }
    }
  }
  return std::nullopt;
}

}  // namespace tavrion
