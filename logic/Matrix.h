// Matrices of the user's own: n truth values, a designated set, a table per connective and the
// formulas of a matrix file; the tables as the evaluator reads them, and the whole truth tables
// of compiled formulas under them.
//
//   tavrion::MatrixTables tables(matrix);     // each entry at the least value it may take
//   std::optional<tavrion::Witness> w =
//       tavrion::FindWitness(matrix.Formulas[0].Formula, tables.View(), matrix.Designated);
//   // nullopt: designated in every row; else the first row that is not, and its value
//
//   tavrion::TableSet set;                    // or tables as plain arrays, owned elsewhere
//   set.Values = 3;
//   set.Tables.resize(tavrion::kKnownConnectives);
//   set.Tables[Index(tavrion::Connective::Implication)] = implication;  // 9 entries
//
// Rows are numbered in the order of the report listings: the first variable (alphabetically)
// outermost, each variable's values from 0 upward. The evaluator takes the tables as arrays
// and copies nothing but a padded form of them, so a caller can evaluate under tables it is
// still changing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "CompiledFormula.h"
#include "MatrixFormula.h"
#include "TableLookup.h"

namespace tavrion {

// A truth value, 0 to Values - 1.
using TruthValue = uint8_t;
// A set of truth values, value v as bit v: a designated set, or the values an entry may take.
using ValueSet = uint16_t;

inline constexpr int kMinValues = 2;
inline constexpr int kMaxValues = 16;

constexpr bool Contains(ValueSet set, int value) {
  return ((set >> value) & 1U) != 0;
}
constexpr ValueSet AllValues(int values) {
  return static_cast<ValueSet>((1U << values) - 1U);
}
// Whether a set holds exactly one value.
constexpr bool IsSingle(ValueSet set) {
  return set != 0 && (set & (set - 1U)) == 0;
}
// The least value of a set that is not empty.
constexpr int Least(ValueSet set) {
  int value = 0;
  while (value < kMaxValues && !Contains(set, value)) {
    ++value;
  }
  return value;
}

// The padded layout of a table that the search keeps: 16 columns whatever the number of values,
// so that entry (x, y) of a two-place table is cell x << 4 | y (a shift and an or, no
// multiplication), entry x of a one-place table is cell x, and entry (x, y, z) of a three-place
// one is cell x << 8 | y << 4 | z.
inline constexpr unsigned kPaddedColumnShift = 4;
static_assert(kMaxValues <= (1 << kPaddedColumnShift));
constexpr size_t PaddedCell(unsigned x, unsigned y) {
  return static_cast<size_t>(x) << kPaddedColumnShift | y;
}

// The tables of a matrix as the evaluator reads them, by connective number (the four known
// connectives first, as Connective numbers them). A table of a connective of k operands holds
// Values^k entries in row-major order: a constant's one entry; the value of ~x at position x;
// of x op y at x * Values + y; of op(x, y, z) at (x * Values + y) * Values + z. An empty span
// means the matrix has no table for that connective. Every entry is below Values.
struct TableSet {
  int Values = 0;
  std::vector<std::span<const TruthValue>> Tables;

  bool Has(size_t connective) const {
    return connective < Tables.size() && !Tables[connective].empty();
  }
  bool Has(Connective connective) const { return Has(Index(connective)); }
};

// The number of entries of a table of `arity` operands over `values` values.
constexpr size_t TableSize(int values, int arity) {
  size_t size = 1;
  for (int i = 0; i < arity; ++i) {
    size *= static_cast<size_t>(values);
  }
  return size;
}

enum class ModusPonensDemand : uint8_t {
  Require,  // a model must preserve designation under modus ponens
  Ignore,
};

// A matrix as a matrix file gives it.
struct Matrix {
  int Values = 0;
  // The values' names when the file names them (output writes them), else empty.
  std::vector<std::string> ValueNames;
  ValueSet Designated = 0;
  Reading FormulaReading = Reading::Standard;
  // The connectives by number, the four known ones first, whether the file gives them a table
  // or not, then the file's own in the order it declares them.
  FormulaSyntax Syntax;
  // Per connective, in the layout of TableSet, the values each entry may take: one for an entry
  // the file fixes. Empty: the file gives no table for the connective.
  std::vector<std::vector<ValueSet>> Entries;
  std::vector<MatrixFormula> Formulas;
  std::vector<MatrixRule> Rules;
  ModusPonensDemand ModusPonens = ModusPonensDemand::Require;

  size_t Connectives() const { return Entries.size(); }
  bool Has(size_t connective) const {
    return connective < Entries.size() && !Entries[connective].empty();
  }
  bool Has(Connective connective) const { return Has(Index(connective)); }
  int Arity(size_t connective) const { return Syntax.Connectives[connective].Arity; }
  const std::string& Symbol(size_t connective) const {
    return Syntax.Connectives[connective].Symbol;
  }
  // A value as output writes it: its name, or its number when the file gives none.
  std::string ValueName(int value) const;
  // Whether every entry of every table is fixed.
  bool IsFixed() const;
};

// A matrix's tables with each entry at the least value it may take (for a fixed matrix, its
// value), as arrays for the evaluator.
class MatrixTables {
 public:
  explicit MatrixTables(const Matrix& matrix);

  // Views into this object, valid while it lives.
  TableSet View() const;
  std::span<const TruthValue> Table(size_t connective) const { return tables_[connective]; }
  std::span<const TruthValue> Table(Connective connective) const {
    return tables_[Index(connective)];
  }

 private:
  int values_;
  std::vector<std::vector<TruthValue>> tables_;
};

// The number of rows of a truth table over `variables` variables, or nullopt when it exceeds
// `limit`.
std::optional<uint64_t> RowCount(int values, size_t variables, uint64_t limit);

// The values of the variables in a row, first variable first.
std::vector<TruthValue> RowAssignment(uint64_t row, int values, size_t variables);

// Computes a formula's truth table block by block, in row order. A block covers the innermost
// variables completely, so the outer ones are constant within it and cost nothing per row.
//
//   TruthTableEvaluator evaluator(formula, tables);
//   for (std::span<const TruthValue> block; !(block = evaluator.Next()).empty();) {
//     // block[i] is the value in row evaluator.BlockStart() + i
//   }
//
// The formula's connectives must all have tables; the formula must outlive the evaluator.
class TruthTableEvaluator {
 public:
  TruthTableEvaluator(const CompiledFormula& formula, const TableSet& tables,
                      const TableLookup& lookup = BestTableLookup());

  // Takes other tables of the same number of values and starts again at row 0, keeping
  // everything else: for evaluating one formula under many tables.
  void Load(const TableSet& tables);
  // Starts again at row 0.
  void Restart() { next_row_ = 0; }

  uint64_t Rows() const { return rows_; }
  int Values() const { return values_; }
  size_t Variables() const { return variables_; }
  // The values of the next block of rows, valid until the next call; empty after the last.
  std::span<const TruthValue> Next();
  // The first row of the block that Next returned last.
  uint64_t BlockStart() const { return block_start_; }

 private:
  // A stack entry: a value constant over the block, or a vector of block_size_ values.
  struct Entry {
    const TruthValue* Values = nullptr;  // nullptr: the constant
    TruthValue Constant = 0;
  };

  void Apply(const FormulaStep& step, size_t count);
  const TruthValue* Fold(const TruthValue* table, size_t arity,
                         const std::array<Entry, kMaxArity>& operand);

  const CompiledFormula& formula_;
  int values_;
  size_t variables_;
  // The tables of the connectives the formula uses, each padded with zeros to a whole number
  // of 16-byte rows so that vector lookups may read them whole.
  std::vector<std::vector<TruthValue>> tables_;
  std::vector<TruthValue> folded_;  // a table with its constant operands fixed
  std::vector<TruthValue> outer_values_;
  const TableLookup* lookup_;
  size_t inner_ = 0;  // variables that vary within a block
  size_t block_size_ = 1;
  uint64_t rows_ = 1;
  uint64_t next_row_ = 0;
  uint64_t block_start_ = 0;
  std::vector<std::vector<TruthValue>> patterns_;  // per inner variable, its values in a block
  std::vector<TruthValue> buffers_;                // one block per stack entry
  std::vector<Entry> stack_;
  std::vector<TruthValue> constant_block_;  // a formula constant over a block, spelled out
};

// The first row in which a formula's value is not designated.
struct Witness {
  uint64_t Row = 0;
  std::vector<TruthValue> Assignment;  // the values of the formula's variables in that row
  TruthValue Value = 0;
};

// The first row that is not designated, or nullopt when the formula is designated in every row
// (it holds in the matrix).
std::optional<Witness> FindWitness(const CompiledFormula& formula, const TableSet& tables,
                                   ValueSet designated);
// The same with an evaluator that is kept, from row 0 whatever it has done before.
std::optional<Witness> FindWitness(TruthTableEvaluator& evaluator, ValueSet designated);
// The same into `witness`, whose storage is kept from call to call; false (and `witness` as it
// was) when the formula holds.
bool FindWitness(TruthTableEvaluator& evaluator, ValueSet designated, Witness& witness);

// The first row in which every premise of a rule is designated and its conclusion is not.
struct RuleCounterexample {
  uint64_t Row = 0;
  std::vector<TruthValue> Assignment;  // the values of the rule's variables in that row
  std::vector<TruthValue> Premises;    // the premises' values, in order
  TruthValue Conclusion = 0;
};

// The first counterexample to a rule, or nullopt when it preserves designation. The premises
// and the conclusion must be compiled over one list of variables (CompiledFormula::
// OverVariables), the rule's; the rows are those of that list, counted as for a formula.
std::optional<RuleCounterexample> FindRuleCounterexample(std::span<const CompiledFormula> premises,
                                                         const CompiledFormula& conclusion,
                                                         const TableSet& tables,
                                                         ValueSet designated);

// An antecedent x and a consequent y with x and x->y designated and y not.
struct ModusPonensCounterexample {
  TruthValue Antecedent = 0;
  TruthValue Consequent = 0;
};

// The first counterexample to modus ponens with x outermost, or nullopt when the rule
// preserves designation. `implication` holds Values * Values entries as in TableSet.
std::optional<ModusPonensCounterexample> FindModusPonensCounterexample(
    std::span<const TruthValue> implication, int values, ValueSet designated);

}  // namespace tavrion
