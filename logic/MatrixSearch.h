// Searching a matrix with open table entries for its models: the completions under which every
// formula that must hold is designated in every row, every formula that must fail is not, every
// rule of the file preserves designation, and (unless the file says to ignore it) modus ponens
// does.
//
//   tavrion::MatrixRead read = tavrion::ReadMatrixFile("step.toml", tavrion::SearchReadOptions());
//   tavrion::SearchOptions options;
//   options.MaxModels = 10;
//   tavrion::SearchSummary summary =
//       tavrion::SearchMatrix(*read.Value, options, [](const tavrion::SearchModel& model) {
//         model.Tables;  // the completed tables, for the evaluator of Matrix.h
//         return true;   // false stops the search
//       });
//
// Models come in one fixed order: the open entries of "->" first, then of "~", "&" and "v",
// then of the file's own connectives in the order it declares them, each table in row-major
// order; the first open entry varies slowest, each through its allowed values in ascending
// order. They are numbered from 1 in that order, whatever the number of workers.
//
// A search prepared once runs many times, on any number of workers:
//
//   tavrion::MatrixSearch search(*read.Value);   // the matrix must outlive it
//   search.Open();                               // the open entries, in search order
//   options.Jobs = 8;                            // threads; models still come in order
//   options.Interrupted = [&] { return flag.load(); };  // asked now and then; true stops
//   search.Run(options, sink);                   // the sink is called by one thread at a time
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "Matrix.h"
#include "MatrixFile.h"

namespace tavrion {

// What a matrix file read for a search may say: open entries and demands.
MatrixReadOptions SearchReadOptions();

// A table entry that the file leaves open.
struct OpenEntry {
  size_t Table = 0;  // the connective's number
  size_t Index = 0;  // in the layout of TableSet: x, x * Values + y, ...
  ValueSet Allowed = 0;
};

// The open entries in the order of the search.
std::vector<OpenEntry> OpenEntries(const Matrix& matrix);

// A permutation of the truth values: value v becomes Map[v].
using ValuePermutation = std::array<TruthValue, kMaxValues>;

// The permutations under which two models count as one: those that keep the designated set
// and map every entry's allowed values onto those of the entry it moves to (so a fixed entry
// moves to a fixed entry with the permuted value, an open one to an open one). In ascending
// order of their maps, the identity first.
std::vector<ValuePermutation> Symmetries(const Matrix& matrix);

// The search keeps the truth tables of the formulas with a demand, a row at a time, for as long
// as a row's value is unknown. Their size, rows times (connectives + 1), is limited in all.
inline constexpr uint64_t kMaxDemandedSize = uint64_t{1} << 24U;

// The size that the limit counts of one formula, and of one rule (which the search checks as a
// formula of its premises and conclusion).
uint64_t DemandedSize(const MatrixFormula& formula);
uint64_t DemandedSize(const MatrixRule& rule);

// Where the demanded formulas and rules outgrow the limit: the first formula with a demand, or
// rule, at which the sizes, added in file order (the formulas, then the rules), exceed it (a
// formula by its index, rule r as Formulas.size() + r), and the sum up to and including it.
struct DemandedOverflow {
  size_t Formula = 0;
  uint64_t Size = 0;
};

std::optional<DemandedOverflow> FirstOverDemandedSize(const Matrix& matrix,
                                                      uint64_t limit = kMaxDemandedSize);

// How far a search is; handed to SearchOptions::Progress.
struct SearchProgress {
  size_t Decided = 0;  // open entries decided in the partial matrix of the first worker
  size_t Open = 0;     // open entries in all
  uint64_t Models = 0;
  uint64_t Examined = 0;
  double Seconds = 0;
  // The share of the search space decided so far, 0 to 1: each finished subtree weighs the
  // product of 1 / (values allowed) over the entries decided above it.
  double Fraction = 0;
};

// One of Count disjoint parts of a search, Index from 1. Every shard works out the same split
// of the search tree, which depends on the matrix, Count and the two budgets alone (never on
// Jobs, the machine or the time), by searching a little of the tree itself:
// - the tree is cut at the first depth with at least kShardSubtrees * Count live subtrees (or
//   at the last entry), and each subtree, a piece, is probed: searched for at most PieceSteps
//   matrices examined. A piece whose probe runs through is light, its size known; one whose
//   probe runs out is heavy;
// - while there are fewer than max(kShardHeavyPieces, kShardSubtrees * Count) heavy pieces,
//   every heavy piece is replaced by its live subtrees one entry deeper, each probed;
// - the probes stop once the probes and the cuts below heavy pieces examined ProbeSteps
//   matrices (a piece not probed then counts as heavy), the cuts at twice that, so that the
//   split costs every shard at most about 2 * ProbeSteps matrices (and the cut), whatever the
//   size of the search;
// - the heavy pieces are dealt out in turn in search order; then the light ones, the largest
//   first, each to the shard with the fewest heavy pieces and among those the fewest matrices.
// A shard searches its pieces in search order. The matrices examined above the pieces count in
// the first shard (and so in its share when the light pieces are dealt), so that the shards'
// counts add up to the whole search's.
inline constexpr uint32_t kShardSubtrees = 16;
// The most shards a search is split into: the split holds its kShardSubtrees * Count pieces in
// memory at once, about 100 bytes each, and every shard works it out whole.
inline constexpr uint32_t kMostShards = 65536;
inline constexpr uint64_t kShardHeavyPieces = 256;
inline constexpr uint64_t kShardPieceSteps = 256;
inline constexpr uint64_t kShardProbeSteps = uint64_t{1} << 18U;
struct SearchShard {
  uint32_t Index = 1;
  uint32_t Count = 1;
  uint64_t PieceSteps = kShardPieceSteps;  // the same in every shard of one search
  uint64_t ProbeSteps = kShardProbeSteps;
};

// A worker whose models wait for earlier ones holds at most this many before it waits too, so
// a search holds at most Jobs * (kHeldModels + kModelsHandedOver) models, each its open values
// and 16 bytes. A worker hands the models of such a task over kModelsHandedOver at a time.
inline constexpr size_t kHeldModels = 4096;
inline constexpr size_t kModelsHandedOver = 256;

// The limits hold for every search, also one whose open entries no formula constrains: the
// clock is looked at after at most a few hundred steps of any kind.
struct SearchOptions {
  std::optional<uint64_t> MaxModels;  // stop after this many models
  std::optional<double> MaxSeconds;   // stop after this long
  // Report a model only when no permutation of Symmetries() maps it onto an earlier one.
  bool UpToIsomorphism = false;
  // Threads that search; 1 searches in the calling thread. The models and the summary (but
  // its seconds) are the same for every number.
  unsigned Jobs = 1;
  std::optional<SearchShard> Shard;
  // Asked after each model and as often as the clock is looked at, from whichever thread
  // searches (so it must be safe to call from several at once); true stops the search within
  // a few milliseconds, as SearchEnd::Interrupted.
  std::function<bool()> Interrupted;
  // Called about every ProgressSeconds while the search runs, when set; never at the same
  // time as the sink.
  std::function<void(const SearchProgress&)> Progress;
  double ProgressSeconds = 1.0;
};

// A model as the search hands it out, valid during the call.
struct SearchModel {
  uint64_t Number = 0;               // from 1
  TableSet Tables;                   // complete tables
  std::span<const TruthValue> Open;  // the value of each open entry, in search order
};

enum class SearchEnd : uint8_t {
  Complete,     // every completion was decided
  ModelLimit,   // MaxModels models were reported
  TimeLimit,    // MaxSeconds passed
  Stopped,      // the model sink returned false
  Interrupted,  // SearchOptions::Interrupted said so
};

struct SearchSummary {
  uint64_t Models = 0;
  // Matrices looked at: the file's, with every open entry undecided, and each choice of a
  // value for the next open entry.
  uint64_t Examined = 0;
  double Seconds = 0;
  SearchEnd End = SearchEnd::Complete;

  bool Complete() const { return End == SearchEnd::Complete; }
};

// Receives each model in order; false stops the search. An empty sink only counts them.
using ModelSink = std::function<bool(const SearchModel&)>;

struct SearchPlan;

// A search prepared for one matrix: its open entries, tables and compiled demands, shared by
// every run and every worker. The matrix must be read with SearchReadOptions(), stay within
// FirstOverDemandedSize and outlive the search.
class MatrixSearch {
 public:
  explicit MatrixSearch(const Matrix& matrix);
  ~MatrixSearch();
  MatrixSearch(const MatrixSearch&) = delete;
  MatrixSearch& operator=(const MatrixSearch&) = delete;

  // The open entries in the order of the search.
  std::span<const OpenEntry> Open() const;

  // Runs the search; may run again, also from several threads at once.
  SearchSummary Run(const SearchOptions& options, const ModelSink& sink) const;

 private:
  std::unique_ptr<const SearchPlan> plan_;
};

// Prepares and runs a search at once.
SearchSummary SearchMatrix(const Matrix& matrix, const SearchOptions& options,
                           const ModelSink& sink);

}  // namespace tavrion
