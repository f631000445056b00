// The search for the models of a matrix with open entries.
//
// Depth first over the open entries in the order of the models, so that models come out in
// order and a limit on their number keeps the first ones. What makes it fast is deciding the
// demands on partial tables. A row of a formula with a demand is evaluated as far as the
// decided entries allow; where a lookup meets an undecided entry the row's value is unknown,
// and the row waits in the bucket of the last such entry in search order. When the search
// decides that entry it evaluates the row again: either the row now has its value (a formula
// that must hold rejects the partial matrix at once on a value that is not designated; one that
// must fail is rejected when its last row turns out designated), or it waits for a later entry.
// So a row is looked at only when an entry it depends on has just been decided, and one row
// can drop every completion below a partial matrix. Rows wait in a bucket in the order they
// came, and the rows of formulas that must hold come first, the smallest formula first, so the
// cheapest rejections are tried first. Undoing a decision pops what it pushed onto the buckets
// and counters (a trail, as in a SAT solver), so backtracking costs only what was done.
//
// A rule of the file becomes one more formula that must hold: its premises and conclusion over
// the rule's variables, joined by two connectives of the search's own whose tables say "both
// designated" and "if designated, then designated" (RuleDemand), so that its rows are decided
// on partial tables as any other's.
//
// A row of a formula that must hold which waits for one undecided entry alone is tried under
// each value that entry may still take, and the values under which the row is not designated
// are taken out of the entry's candidates (forward checking, restored by the trail as well);
// an entry left with none rejects the partial matrix at once, and a row designated under every
// remaining candidate need not wait at all. A row of a formula that must fail is tried the same
// way, and counts as designated (or not) at once when it is so under every candidate, so that a
// formula the narrowed entries already make valid rejects the partial matrix before the entries
// are decided. Where the row under some candidate looks up an entry that comes earlier in the
// search order than the one it waits for (an entry of "->" reached through one of "v", say), it
// waits for that earlier one instead, to be tried again, and narrow, as soon as that is decided.
// The models stay the same: only values that a row would reject later are never tried.
//
// Modus ponens restricts implication entries alone: x->y with x designated and y not must not
// be designated, so those values are never tried.
//
// On several workers the tree is split on demand: a worker that runs dry takes the upper half
// of the untried values of another's shallowest entry that has any. Since that entry is the
// shallowest, everything the giver still has to do comes before what it gave away in the
// search order, so the parts of the tree stay intervals of that order, kept in a list in
// order. The models of the first part are written as they come, those of later ones wait in
// their part (at most kHeldModels per worker, then the worker waits), and the matrices
// examined up to a model are those of the parts before it plus its part's count then: the
// output, the counts included, is that of one worker.
//
// Up to isomorphism: a symmetry s maps a model M to sM, (sM)(s x, s y) = s(M(x, y)), which is
// again a model of the file. A partial matrix is dropped as soon as, for some s, the decided
// prefix of sM is smaller than M's in the order of the search: every model below it then has
// an earlier image, and the first of each class is the one that is kept.
#include "MatrixSearch.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <numeric>
#include <queue>
#include <thread>
#include <tuple>
#include <utility>

namespace tavrion {

MatrixReadOptions SearchReadOptions() {
  MatrixReadOptions options;
  options.AllowOpenEntries = true;
  options.AllowDemands = true;
  return options;
}

namespace {

constexpr TruthValue kUndecided = 0xFF;
constexpr uint64_t kClockEvery = 256;  // units of work between looks at the clock
constexpr std::chrono::microseconds kLookOut{100};

// The padded cell of an entry in the layout of TableSet.
size_t CellOf(int arity, size_t index, int values) {
  const auto n = static_cast<size_t>(values);
  size_t cell = 0;
  for (unsigned shift = 0; arity-- > 0; shift += kPaddedColumnShift) {
    cell |= (index % n) << shift;
    index /= n;
  }
  return cell;
}

// The cells of a padded table of `arity` operands.
size_t CellCount(int arity) {
  return size_t{1} << (kPaddedColumnShift * static_cast<unsigned>(arity));
}

// The entry whose operands are those of `index` mapped through `map`, in the layout of TableSet.
size_t MappedIndex(size_t index, int arity, const ValuePermutation& map, int values) {
  const auto n = static_cast<size_t>(values);
  size_t mapped = 0;
  size_t weight = 1;
  for (int k = 0; k < arity; ++k) {
    mapped += map[index % n] * weight;
    index /= n;
    weight *= n;
  }
  return mapped;
}

ValueSet Mapped(ValueSet set, const ValuePermutation& map, int values) {
  ValueSet image = 0;
  for (int v = 0; v < values; ++v) {
    if (Contains(set, v)) {
      image = static_cast<ValueSet>(image | (1U << map[static_cast<size_t>(v)]));
    }
  }
  return image;
}

bool IsSymmetry(const Matrix& matrix, const ValuePermutation& map) {
  const int n = matrix.Values;
  for (int v = 0; v < n; ++v) {
    if (Contains(matrix.Designated, v) !=
        Contains(matrix.Designated, map[static_cast<size_t>(v)])) {
      return false;
    }
  }
  for (size_t c = 0; c < matrix.Connectives(); ++c) {
    const std::vector<ValueSet>& entries = matrix.Entries[c];
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[MappedIndex(i, matrix.Arity(c), map, n)] != Mapped(entries[i], map, n)) {
        return false;
      }
    }
  }
  return true;
}

// A program that must hold in every row of its table, or fail in one.
struct Demanded {
  Demand Require = Demand::Hold;
  uint64_t Rows = 0;
  size_t Variables = 0;
  size_t Stack = 0;
  std::vector<FormulaStep> Program;
};

FormulaStep BinaryStep(size_t connective) {
  FormulaStep step;
  step.Op = FormulaStep::Kind::Connective;
  step.Arity = 2;
  step.Operand = static_cast<uint32_t>(connective);
  return step;
}

// A rule as a formula that must hold: its premises joined by `both` (designated when both its
// operands are), and that joined by `then` (designated unless its left operand is and its right
// one is not) to the conclusion. Premises and conclusion share the rule's variables, so their
// programs run one after the other on one stack.
Demanded RuleDemand(const MatrixRule& rule, size_t both, size_t then) {
  Demanded demand;
  demand.Rows = rule.Rows;
  demand.Variables = rule.Conclusion.Variables().size();
  for (size_t p = 0; p < rule.Premises.size(); ++p) {
    const std::span<const FormulaStep> program = rule.Premises[p].Program();
    demand.Program.insert(demand.Program.end(), program.begin(), program.end());
    demand.Stack = std::max(demand.Stack, rule.Premises[p].StackHeight() + (p == 0 ? 0 : 1));
    if (p > 0) {
      demand.Program.push_back(BinaryStep(both));
    }
  }
  const std::span<const FormulaStep> conclusion = rule.Conclusion.Program();
  demand.Program.insert(demand.Program.end(), conclusion.begin(), conclusion.end());
  const bool premised = !rule.Premises.empty();
  demand.Stack = std::max(demand.Stack, rule.Conclusion.StackHeight() + (premised ? 1 : 0));
  if (premised) {
    demand.Program.push_back(BinaryStep(then));
  }
  return demand;
}

// The formulas with a demand and the rules, those that must hold first, the smallest first;
// then the formulas that must fail. A rule needs two connectives of the search's own, numbered
// `both` and `both` + 1.
std::vector<Demanded> Demands(const Matrix& matrix, size_t both, bool rules) {
  std::vector<Demanded> demands;
  for (const MatrixFormula& formula : matrix.Formulas) {
    if (formula.Require != Demand::Report) {
      const std::span<const FormulaStep> program = formula.Formula.Program();
      demands.push_back({formula.Require,
                         formula.Rows,
                         formula.Formula.Variables().size(),
                         formula.Formula.StackHeight(),
                         {program.begin(), program.end()}});
    }
  }
  if (rules) {
    for (const MatrixRule& rule : matrix.Rules) {
      demands.push_back(RuleDemand(rule, both, both + 1));
    }
  }
  std::stable_sort(demands.begin(), demands.end(), [](const Demanded& a, const Demanded& b) {
    if (a.Require != b.Require) {
      return a.Require == Demand::Hold;
    }
    return a.Require == Demand::Hold && a.Rows < b.Rows;
  });
  return demands;
}

using Cells = std::vector<std::vector<TruthValue>>;  // per connective, its padded table
using Owners = std::vector<std::vector<int32_t>>;

}  // namespace

// What every run and every worker of a search shares, fixed before the first decision.
struct SearchPlan {
  struct DemandedFormula {
    Demand Require = Demand::Hold;
    uint32_t FirstRow = 0;  // the number of its row 0 among all rows of demanded formulas
    uint32_t Rows = 0;
    uint32_t Variables = 0;
    size_t Program = 0;  // its first step
    size_t Length = 0;
  };

  const Matrix* Source = nullptr;
  int Values = 0;
  std::array<bool, 16> Designated{};
  // The tables, padded; kUndecided at every open entry.
  Cells Fixed{};
  // The open entry of each cell, in search order, or -1 for a fixed one.
  Owners Owner{};
  std::vector<OpenEntry> Open;
  std::vector<size_t> OpenCell;
  std::vector<ValueSet> Allowed;  // per open entry, after modus ponens
  bool Possible = true;           // false when modus ponens leaves an entry nothing

  std::vector<DemandedFormula> Formulas;
  std::vector<FormulaStep> Program;  // every demanded formula's program, one after another
  std::vector<uint32_t> RowFormula;  // per row of all demanded formulas, its formula
  size_t StackHeight = 1;
  size_t VariableCount = 1;

  // Per depth d, the share of the search space below one partial matrix with d entries decided.
  std::vector<double> Weight;
  // Per depth d at the first entry of a table, the first entry of the later tables that no
  // demanded formula joins with the tables from d on before them; 0 where there is none.
  std::vector<size_t> SplitAt;

  // Without the identity; made on the first search up to isomorphism.
  mutable std::once_flag SymmetriesMade;
  mutable std::vector<ValuePermutation> Symmetries;
  // Per symmetry s, at s * Open.size() + k, the open entry whose value s carries to entry k:
  // the one at the inverse images of k's operands.
  mutable std::vector<uint32_t> Sources;
};

namespace {

using DemandedFormula = SearchPlan::DemandedFormula;

// The cells of the tables, which of them are open, and the allowed values of each open entry.
void LayOutTables(const Matrix& matrix, SearchPlan& plan) {
  for (int v = 0; v < plan.Values; ++v) {
    plan.Designated[static_cast<size_t>(v)] = Contains(matrix.Designated, v);
  }
  plan.Open = OpenEntries(matrix);
  const size_t connectives = matrix.Connectives();
  plan.Fixed.resize(connectives);
  plan.Owner.resize(connectives);
  for (size_t c = 0; c < connectives; ++c) {
    const std::vector<ValueSet>& entries = matrix.Entries[c];
    const int arity = matrix.Arity(c);
    plan.Fixed[c].assign(entries.empty() ? 0 : CellCount(arity), 0);
    plan.Owner[c].assign(plan.Fixed[c].size(), -1);
    for (size_t i = 0; i < entries.size(); ++i) {
      plan.Fixed[c][CellOf(arity, i, plan.Values)] =
          IsSingle(entries[i]) ? static_cast<TruthValue>(Least(entries[i])) : kUndecided;
    }
  }
  for (size_t p = 0; p < plan.Open.size(); ++p) {
    const OpenEntry& entry = plan.Open[p];
    const size_t cell = CellOf(matrix.Arity(entry.Table), entry.Index, plan.Values);
    plan.Owner[entry.Table][cell] = static_cast<int32_t>(p);
    plan.OpenCell.push_back(cell);
    plan.Allowed.push_back(entry.Allowed);
  }
}

// The two connectives that rules are checked with (RuleDemand), after the matrix's own; none
// when there is no rule or every value is designated, so that every rule holds.
void LayOutRuleConnectives(const Matrix& matrix, SearchPlan& plan) {
  int designated = -1;
  int undesignated = -1;
  for (int v = 0; v < plan.Values; ++v) {
    (plan.Designated[static_cast<size_t>(v)] ? designated : undesignated) = v;
  }
  if (matrix.Rules.empty() || undesignated < 0) {
    return;
  }
  const auto d = static_cast<TruthValue>(designated);
  const auto u = static_cast<TruthValue>(undesignated);
  std::vector<TruthValue> both(CellCount(2), u);
  std::vector<TruthValue> then(CellCount(2), d);
  for (unsigned x = 0; x < static_cast<unsigned>(plan.Values); ++x) {
    for (unsigned y = 0; y < static_cast<unsigned>(plan.Values); ++y) {
      if (plan.Designated[x] && plan.Designated[y]) {
        both[PaddedCell(x, y)] = d;
      }
      if (plan.Designated[x] && !plan.Designated[y]) {
        then[PaddedCell(x, y)] = u;
      }
    }
  }
  plan.Fixed.push_back(std::move(both));
  plan.Fixed.push_back(std::move(then));
  plan.Owner.resize(plan.Fixed.size(), std::vector<int32_t>(CellCount(2), -1));
}

// Takes the designated values out of x->y for designated x and undesignated y; false when an
// entry is left with nothing.
bool RestrictByModusPonens(const Matrix& matrix, SearchPlan& plan) {
  const auto n = static_cast<size_t>(plan.Values);
  const size_t table = Index(Connective::Implication);
  for (size_t x = 0; x < n; ++x) {
    for (size_t y = 0; y < n; ++y) {
      if (!plan.Designated[x] || plan.Designated[y]) {
        continue;
      }
      const size_t cell = PaddedCell(static_cast<unsigned>(x), static_cast<unsigned>(y));
      const int32_t owner = plan.Owner[table][cell];
      if (owner < 0) {
        if (plan.Designated[plan.Fixed[table][cell]]) {
          return false;
        }
        continue;
      }
      ValueSet& allowed = plan.Allowed[static_cast<size_t>(owner)];
      allowed = static_cast<ValueSet>(allowed & ~matrix.Designated);
      if (allowed == 0) {
        return false;
      }
    }
  }
  return true;
}

// The programs of the demands (Demands) one after another, each row numbered among all.
void CompileDemands(const Matrix& matrix, SearchPlan& plan) {
  for (const Demanded& demand :
       Demands(matrix, matrix.Connectives(), plan.Fixed.size() > matrix.Connectives())) {
    DemandedFormula f;
    f.Require = demand.Require;
    f.FirstRow = static_cast<uint32_t>(plan.RowFormula.size());
    f.Rows = static_cast<uint32_t>(demand.Rows);
    f.Variables = static_cast<uint32_t>(demand.Variables);
    f.Program = plan.Program.size();
    plan.Program.insert(plan.Program.end(), demand.Program.begin(), demand.Program.end());
    f.Length = plan.Program.size() - f.Program;
    plan.RowFormula.resize(plan.RowFormula.size() + f.Rows,
                           static_cast<uint32_t>(plan.Formulas.size()));
    plan.Formulas.push_back(f);
    plan.StackHeight = std::max(plan.StackHeight, demand.Stack);
    plan.VariableCount = std::max(plan.VariableCount, demand.Variables);
  }
}

void WeighDepths(SearchPlan& plan) {
  plan.Weight.assign(plan.Open.size() + 1, 1.0);
  for (size_t d = 0; d < plan.Open.size(); ++d) {
    plan.Weight[d + 1] = plan.Weight[d] / std::popcount(plan.Allowed[d]);
  }
}

// Where the entries left fall apart once the tables before one are decided (SplitAt). A row
// looks up only the tables of its formula's connectives, so when no formula has a connective
// of the tables from d to m - 1 and one of those from m on, each completion of the ones from m
// on goes with each completion of the others.
void FindSplits(SearchPlan& plan) {
  const size_t n = plan.Open.size();
  plan.SplitAt.assign(n + 1, 0);
  std::vector<size_t> tables;  // the open ones in search order
  std::vector<size_t> starts;  // the depth of each one's first entry
  for (size_t d = 0; d < n; ++d) {
    if (d == 0 || plan.Open[d].Table != plan.Open[d - 1].Table) {
      tables.push_back(plan.Open[d].Table);
      starts.push_back(d);
    }
  }
  constexpr size_t kMostTables = 64;
  if (tables.size() > kMostTables) {
    return;
  }
  std::vector<uint64_t> uses;  // per demanded formula, the open tables it looks up
  for (const DemandedFormula& formula : plan.Formulas) {
    uint64_t used = 0;
    for (size_t k = formula.Program; k < formula.Program + formula.Length; ++k) {
      const FormulaStep& step = plan.Program[k];
      const auto at = std::find(tables.begin(), tables.end(), step.Operand);
      if (step.Op != FormulaStep::Kind::Variable && at != tables.end()) {
        used |= uint64_t{1} << static_cast<unsigned>(at - tables.begin());
      }
    }
    uses.push_back(used);
  }
  const auto range = [](size_t from, size_t to) {
    return (to >= kMostTables ? ~uint64_t{0} : (uint64_t{1} << to) - 1) &
           ~((uint64_t{1} << from) - 1);
  };
  for (size_t i = 1; i < tables.size(); ++i) {
    for (size_t j = i + 1; j < tables.size(); ++j) {
      const uint64_t earlier = range(i, j);
      const uint64_t later = range(j, tables.size());
      if (std::none_of(uses.begin(), uses.end(), [&](uint64_t used) {
            return (used & earlier) != 0 && (used & later) != 0;
          })) {
        plan.SplitAt[starts[i]] = starts[j];
        break;
      }
    }
  }
}

void MakeSymmetries(const SearchPlan& plan) {
  const std::vector<ValuePermutation> symmetries = Symmetries(*plan.Source);
  for (size_t s = 1; s < symmetries.size(); ++s) {  // the identity maps nothing lower
    ValuePermutation inverse{};
    for (size_t v = 0; v < static_cast<size_t>(plan.Values); ++v) {
      inverse[symmetries[s][v]] = static_cast<TruthValue>(v);
    }
    plan.Symmetries.push_back(symmetries[s]);
    for (const OpenEntry& entry : plan.Open) {
      const int arity = plan.Source->Arity(entry.Table);
      const size_t cell =
          CellOf(arity, MappedIndex(entry.Index, arity, inverse, plan.Values), plan.Values);
      plan.Sources.push_back(static_cast<uint32_t>(plan.Owner[entry.Table][cell]));
    }
  }
}

// A part of the search tree: below the decided prefix, the next entry limited to Mask.
struct Task {
  std::vector<TruthValue> Prefix;
  ValueSet Mask = 0;
  size_t Worker = 0;
  bool Assigned = false;
  bool Done = false;
  uint64_t Examined = 0;  // once done
  uint64_t Counted = 0;   // models counted without being handed out
  double Weight = 0;      // its share of the search space
  struct Held {
    uint64_t Examined = 0;  // the task's count when the model was found
    std::vector<TruthValue> Open;
  };
  std::deque<Held> Waiting;  // models found before the writer reached the task
};

using TaskList = std::list<Task>;

// What one worker makes public for the progress line, on a cache line of its own.
struct alignas(64) WorkerFigures {
  std::atomic<uint64_t> Examined{0};
  std::atomic<uint64_t> Counted{0};
  std::atomic<double> Done{0};
  std::atomic<size_t> Decided{0};
  size_t Held = 0;  // under the coordinator's lock
};

// Hands out the tasks, writes the models in order and decides when the search stops. The
// tasks stay in search order; the first is the one being written, and each model of a later
// one waits in its task until the writer gets there.
class Coordinator {
 public:
  Coordinator(const SearchPlan& plan, const SearchOptions& options, const ModelSink& sink,
              size_t workers)
      : plan_(plan), options_(options), sink_(sink), workers_(workers), figures_(workers) {
    start_ = std::chrono::steady_clock::now();
    next_progress_ = options_.ProgressSeconds;
    // The fixed entries once; each model writes only its open ones over the last model's.
    tables_.resize(plan.Source->Connectives());
    for (size_t c = 0; c < tables_.size(); ++c) {
      tables_[c].resize(plan.Source->Entries[c].size());
      const int arity = plan.Source->Arity(c);
      for (size_t i = 0; i < tables_[c].size(); ++i) {
        tables_[c][i] = plan.Fixed[c][CellOf(arity, i, plan.Values)];
      }
    }
    model_.Tables.Values = plan.Values;
    model_.Tables.Tables.assign(tables_.begin(), tables_.end());
  }

  const SearchPlan& Plan() const { return plan_; }
  const SearchOptions& Options() const { return options_; }
  bool Ordered() const { return static_cast<bool>(sink_) || options_.MaxModels.has_value(); }

  double Elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

  void AddTask(std::vector<TruthValue> prefix, ValueSet mask) {
    Task task;
    task.Weight = std::popcount(static_cast<ValueSet>(mask & plan_.Allowed[prefix.size()])) *
                  plan_.Weight[prefix.size() + 1];
    task.Prefix = std::move(prefix);
    task.Mask = mask;
    weight_ += task.Weight;
    tasks_.push_back(std::move(task));
    ++pending_;
    NoteFront();
  }
  void AddExamined(uint64_t examined) { base_examined_ += examined; }

  bool Stopped() const { return stop_.load(std::memory_order_relaxed) >= 0; }
  bool Hungry() const { return hungry_.load(std::memory_order_relaxed); }

  void Stop(SearchEnd end) {
    int none = -1;
    if (stop_.compare_exchange_strong(none, static_cast<int>(end))) {
      const std::lock_guard<std::mutex> lock(mutex_);
      NotifyStop();
    }
  }

  // The next task for a worker in search order, or nullptr when there is none left.
  TaskList::iterator Next(size_t worker) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++idle_;
    bool looked = false;
    while (!Stopped()) {
      for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
        if (!it->Assigned) {
          it->Assigned = true;
          it->Worker = worker;
          --idle_;
          --pending_;
          offered_.store(pending_, std::memory_order_relaxed);
          UpdateHunger();
          return it;
        }
      }
      if (idle_ == workers_) {
        finished_.store(true, std::memory_order_relaxed);
        work_added_.notify_all();
        break;
      }
      UpdateHunger();
      if (!looked) {
        looked = true;
        lock.unlock();
        AwaitOffer();
        lock.lock();
        continue;
      }
      work_added_.wait_for(lock, kWakeUpAnyway);
    }
    return tasks_.end();
  }
  TaskList::iterator End() { return tasks_.end(); }

  // Offers the untried values `mask` of the entry after `prefix` to a worker that has none;
  // false when none wants it any more, or when another thread holds the lock (the giver goes
  // on and offers again at its next decision instead of waiting).
  bool Donate(TaskList::iterator task, std::span<const TruthValue> prefix, ValueSet mask) {
    const std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
      return false;
    }
    if (idle_ <= pending_ || Stopped()) {
      UpdateHunger();
      return false;
    }
    Task part;
    part.Prefix.assign(prefix.begin(), prefix.end());
    part.Mask = mask;
    tasks_.insert(std::next(task), std::move(part));
    ++pending_;
    offered_.store(pending_, std::memory_order_relaxed);
    UpdateHunger();
    work_added_.notify_one();
    return true;
  }

  // True when `task` is the one being written. Read without the lock, so only a hint: a task
  // that is at the front stays there until its worker finishes it, and one that is not may
  // get there at any moment.
  bool AtFront(TaskList::iterator task) const {
    return front_.load(std::memory_order_acquire) == &*task;
  }

  // Models that `task`'s worker gathered on its own, in order, handed over at once: one taking
  // of the lock for many models of a task that waits for the writer. Empties `held`.
  void DeliverHeld(TaskList::iterator task, std::vector<Task::Held>& held) {
    std::unique_lock<std::mutex> lock(mutex_);
    HandOver(task, held);
    AwaitWriter(lock, task);
  }

  // A model found by `worker` in `task` at the front, its count of matrices examined then.
  void Deliver(TaskList::iterator task, std::span<const TruthValue> open, uint64_t examined) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (Stopped()) {
      return;
    }
    if (task == tasks_.begin()) {
      Write(open, base_examined_ + examined);
      return;
    }
    std::vector<Task::Held> held{
        Task::Held{examined, std::vector<TruthValue>(open.begin(), open.end())}};
    HandOver(task, held);
    AwaitWriter(lock, task);
  }

  // The end of `task`, with the models its worker still holds.
  void Finish(TaskList::iterator task, std::vector<Task::Held>& held, uint64_t examined,
              uint64_t counted) {
    const std::lock_guard<std::mutex> lock(mutex_);
    HandOver(task, held);
    task->Done = true;
    task->Examined = examined;
    task->Counted = counted;
    if (task == tasks_.begin()) {
      Advance();
      written_up_.notify_all();
    }
  }

  WorkerFigures& Figures(size_t worker) { return figures_[worker]; }

  // The progress report, from whichever worker looks at the clock when it is due.
  void Progress(double elapsed) {
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || elapsed < next_progress_) {
      return;
    }
    next_progress_ = elapsed + options_.ProgressSeconds;
    SearchProgress progress;
    progress.Decided = figures_[0].Decided.load(std::memory_order_relaxed);
    progress.Open = plan_.Open.size();
    progress.Models = written_ + counted_;
    progress.Examined = base_examined_;
    double done = 0;
    for (const WorkerFigures& figures : figures_) {
      progress.Models += figures.Counted.load(std::memory_order_relaxed);
      progress.Examined += figures.Examined.load(std::memory_order_relaxed);
      done += figures.Done.load(std::memory_order_relaxed);
    }
    progress.Seconds = elapsed;
    progress.Fraction = weight_ > 0 ? std::min(1.0, done / weight_) : 1.0;
    options_.Progress(progress);
  }

  // The root itself is a model: a matrix without open entries.
  void DeliverRoot() {
    const std::lock_guard<std::mutex> lock(mutex_);
    Write({}, base_examined_);
  }

  SearchSummary Summary() const {
    SearchSummary summary;
    summary.Models = written_ + counted_;
    const int stop = stop_.load();
    summary.End = stop < 0 ? SearchEnd::Complete : static_cast<SearchEnd>(stop);
    if (summary.End == SearchEnd::ModelLimit || summary.End == SearchEnd::Stopped) {
      summary.Examined = last_examined_;
    } else {
      summary.Examined = base_examined_;
      for (const Task& task : tasks_) {
        summary.Examined += task.Examined;
        summary.Models += task.Counted;
      }
    }
    summary.Seconds = Elapsed();
    return summary;
  }

 private:
  // Every worker reads the flag at every decision: it is written only when it changes.
  void UpdateHunger() {
    const bool hungry = idle_ > pending_;
    if (hungry_.load(std::memory_order_relaxed) != hungry) {
      hungry_.store(hungry, std::memory_order_relaxed);
    }
  }

  // A worker that has run dry looks out for a task a while before it sleeps: one usually comes
  // within tens of microseconds, sooner than a sleeping thread wakes up.
  void AwaitOffer() const {
    const auto until = std::chrono::steady_clock::now() + kLookOut;
    while (offered_.load(std::memory_order_relaxed) == 0 && !Stopped() &&
           !finished_.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until) {
      std::this_thread::yield();
    }
  }

  // A waiting thread looks again after this long even when nobody woke it, so that a wake-up
  // lost by the platform's condition variables (seen with the threads of mingw-w64 under wine)
  // costs that long instead of the rest of the search.
  static constexpr std::chrono::milliseconds kWakeUpAnyway{10};

  // Writes the models of the task at the front, holds those of a later one; under the lock.
  void HandOver(TaskList::iterator task, std::vector<Task::Held>& held) {
    if (Stopped()) {
      held.clear();
      return;
    }
    if (task == tasks_.begin()) {
      for (const Task::Held& model : held) {
        Write(model.Open, base_examined_ + model.Examined);
      }
    } else {
      figures_[task->Worker].Held += held.size();
      std::move(held.begin(), held.end(), std::back_inserter(task->Waiting));
    }
    held.clear();
  }

  // A worker that holds more than kHeldModels models of a later task waits for the writer.
  void AwaitWriter(std::unique_lock<std::mutex>& lock, TaskList::iterator task) {
    const WorkerFigures& figures = figures_[task->Worker];
    while (!Stopped() && figures.Held > kHeldModels && task != tasks_.begin()) {
      written_up_.wait_for(lock, kWakeUpAnyway);
    }
  }

  void NoteFront() {
    front_.store(tasks_.empty() ? nullptr : &tasks_.front(), std::memory_order_release);
  }

  void NotifyStop() {
    work_added_.notify_all();
    written_up_.notify_all();
  }

  // Writes the finished tasks at the front and what the first unfinished one holds.
  void Advance() {
    while (!tasks_.empty()) {
      Task& front = tasks_.front();
      for (const Task::Held& held : front.Waiting) {
        Write(held.Open, base_examined_ + held.Examined);
      }
      figures_[front.Worker].Held -= front.Waiting.size();
      front.Waiting.clear();
      if (!front.Done) {
        break;
      }
      base_examined_ += front.Examined;
      counted_ += front.Counted;
      tasks_.pop_front();
    }
    NoteFront();
  }

  void Write(std::span<const TruthValue> open, uint64_t examined) {
    if (Stopped()) {
      return;
    }
    ++written_;
    last_examined_ = examined;
    if (sink_) {
      model_.Number = written_;
      for (size_t k = 0; k < open.size(); ++k) {
        tables_[plan_.Open[k].Table][plan_.Open[k].Index] = open[k];
      }
      model_.Open = open;
      if (!sink_(model_)) {
        StopLocked(SearchEnd::Stopped);
        return;
      }
    }
    if (options_.MaxModels && written_ >= *options_.MaxModels) {
      StopLocked(SearchEnd::ModelLimit);
    } else if (options_.Interrupted && options_.Interrupted()) {
      StopLocked(SearchEnd::Interrupted);
    }
  }

  // Stop() for a caller that holds the lock.
  void StopLocked(SearchEnd end) {
    int none = -1;
    if (stop_.compare_exchange_strong(none, static_cast<int>(end))) {
      NotifyStop();
    }
  }

  const SearchPlan& plan_;
  const SearchOptions& options_;
  const ModelSink& sink_;
  size_t workers_;
  std::chrono::steady_clock::time_point start_;

  // Taken by the workers now and then: a cache line of its own, away from what they read at
  // every decision or model.
  alignas(64) std::mutex mutex_;
  std::condition_variable work_added_;  // a task to take, or the search is over
  std::condition_variable written_up_;  // the writer reached a later task
  TaskList tasks_;
  size_t idle_ = 0;
  size_t pending_ = 0;
  // Read by every worker at every decision: a cache line of their own.
  alignas(64) std::atomic<bool> hungry_{false};
  std::atomic<int> stop_{-1};
  std::atomic<const Task*> front_{nullptr};  // the task being written, for AtFront
  std::atomic<size_t> offered_{0};           // pending_, for AwaitOffer
  std::atomic<bool> finished_{false};
  alignas(64) std::deque<WorkerFigures> figures_;

  uint64_t written_ = 0;
  uint64_t counted_ = 0;        // models of finished tasks counted only
  uint64_t base_examined_ = 0;  // the matrices of the tasks already written
  uint64_t last_examined_ = 0;  // in order, up to the last model written
  double weight_ = 0;           // of all tasks
  double next_progress_ = 0;
  std::vector<std::vector<TruthValue>> tables_;  // the model being written
  SearchModel model_;                            // its tables are views of tables_
};

// Partial matrices found by Worker::Cut, in search order, and what deciding the last entry of
// each examined (the matrix itself, and the look for a completion of the entries it splits off).
struct CutNodes {
  std::vector<std::vector<TruthValue>> Nodes;
  std::vector<uint64_t> Examined;
};

// One thread's search: its own partial tables, waiting rows, candidates and trails, on cache
// lines of its own (what one worker writes all the time must not share a line with what
// another reads).
class alignas(64) Worker {
 public:
  Worker(Coordinator& coordinator, size_t id)
      : coordinator_(coordinator),
        plan_(coordinator.Plan()),
        options_(coordinator.Options()),
        id_(id),
        ordered_(coordinator.Ordered()),
        values_(plan_.Values),
        cells_(plan_.Fixed),
        candidates_(plan_.Allowed),
        limit_(plan_.Open.size(), AllValues(plan_.Values)),
        chosen_(plan_.Open.size(), 0),
        frames_(plan_.Open.size()),
        designated_rows_(plan_.Formulas.size(), 0),
        failed_rows_(plan_.Formulas.size(), 0),
        buckets_(plan_.Open.size()),
        stack_(plan_.StackHeight),
        resume_(plan_.StackHeight),
        digits_(plan_.VariableCount) {
    if (options_.UpToIsomorphism) {
      symmetries_ = &plan_.Symmetries;
      canon_.assign(plan_.Open.size() * plan_.Symmetries.size(), 0);
    }
  }

  // A copy of another worker's state, to start from its root.
  Worker(Worker other, size_t id) : Worker(std::move(other)) { id_ = id; }

  // Every row under the file's fixed entries alone; false when no completion is a model.
  bool SettleRoot() {
    for (uint32_t row = 0; row < plan_.RowFormula.size(); ++row) {
      if (!Settle(row)) {
        return false;
      }
    }
    return true;
  }

  // Takes tasks until there are none.
  void Work() {
    for (auto task = coordinator_.Next(id_); task != coordinator_.End();
         task = coordinator_.Next(id_)) {
      task_ = task;
      examined_ = 0;
      counted_ = 0;
      Run(task->Prefix, task->Mask);
      Publish();
      coordinator_.Finish(task, held_, examined_, counted_);
      total_examined_ += examined_;
      total_counted_ += counted_;
      examined_ = 0;
      counted_ = 0;
    }
  }

  // The live partial matrices with `depth` entries decided below `node` (a partial matrix, its
  // entries in search order; empty for the file's), in search order, each with what deciding
  // its last entry examined; and the matrices looked at to find them, `node`'s own included.
  // `depth` is at most the number of open entries; models met are not handed out.
  uint64_t Cut(std::span<const TruthValue> node, size_t depth, CutNodes& below) {
    const double done = done_;
    examined_ = 0;
    cut_ = &below;
    cut_depth_ = depth;
    probing_ = true;
    RunBelow(node);
    probing_ = false;
    cut_ = nullptr;
    done_ = done;
    return examined_;
  }

  // Searches below `node` for at most `budget` matrices examined: when it runs through, they
  // are what a task of `node` examines, `node` itself included. Models met are neither handed
  // out nor counted.
  struct Probed {
    uint64_t Examined = 0;
    bool Through = false;  // the probe ran through the subtree
  };
  Probed Probe(std::span<const TruthValue> node, uint64_t budget) {
    const double done = done_;
    examined_ = 0;
    budget_ = budget;
    probing_ = true;
    RunBelow(node);
    probing_ = false;
    budget_ = kNoBudget;
    Probed probed;
    probed.Examined = std::exchange(examined_, 0);
    probed.Through = probed.Examined <= budget && !coordinator_.Stopped();
    done_ = done;
    return probed;
  }

  // Back to the root: nothing decided.
  void Reset() { Rewind(0); }

 private:
  struct Frame {
    int Value = -1;  // the value tried last; -1 before the first
    size_t BucketMark = 0;
    size_t CountMark = 0;
    size_t CandidateMark = 0;
  };

  struct Blocked {
    int32_t Entry = -1;  // the last undecided entry a lookup met
    int Lookups = 0;     // lookups that met an undecided entry
    // Where the first such lookup was: its step in the program and its place on the stack,
    // whose entries below it are kept in resume_, so that the row can go on from there under
    // each value of that entry.
    uint32_t Step = 0;
    uint32_t Place = 0;
  };

  enum class Trial : uint8_t { Fails, Holds, Waits };

  // The trails as they are now, to undo back to.
  Frame Marks() const {
    return Frame{-1, bucket_trail_.size(), count_trail_.size(), candidate_trail_.size()};
  }

  // The value of a row of a demanded formula under the decided entries, or kUndecided with
  // the last undecided entry that a lookup met.
  TruthValue EvaluateRow(const DemandedFormula& formula, uint32_t row, Blocked& blocked) {
    const auto n = static_cast<uint32_t>(values_);
    for (uint32_t i = formula.Variables; i-- > 0;) {
      digits_[i] = static_cast<TruthValue>(row % n);
      row /= n;
    }
    return Evaluate(formula, 0, 0, blocked);
  }

  // Runs the program of a row, whose digits are in digits_, from step `first` on with `top`
  // values on the stack.
  TruthValue Evaluate(const DemandedFormula& formula, uint32_t first, size_t top,
                      Blocked& blocked) {
    TruthValue* stack = stack_.data();
    const FormulaStep* begin = plan_.Program.data() + formula.Program;
    const FormulaStep* end = begin + formula.Length;
    for (const FormulaStep* step = begin + first; step != end; ++step) {
      if (step->Op == FormulaStep::Kind::Variable) {
        stack[top++] = digits_[step->Operand];
        continue;
      }
      // The cell of the operands, padded; undecided when an operand is. One and two operands,
      // by far the most common, are spelled out.
      const size_t base = top - step->Arity;
      size_t cell = 0;
      bool known = true;
      if (step->Arity == 2) {
        const TruthValue left = stack[base + step->Slot[0]];
        const TruthValue right = stack[base + step->Slot[1]];
        known = left != kUndecided && right != kUndecided;
        cell = PaddedCell(left, right & 0x0FU);
      } else if (step->Arity == 1) {
        cell = stack[base];
        known = cell != kUndecided;
      } else {
        for (size_t k = 0; k < step->Arity; ++k) {
          const TruthValue operand = stack[base + step->Slot[k]];
          known = known && operand != kUndecided;
          cell = cell << kPaddedColumnShift | (operand & 0x0FU);
        }
      }
      top = base + 1;
      if (!known) {
        stack[base] = kUndecided;
        continue;
      }
      stack[base] = Look(step->Operand, cell, blocked);
      if (stack[base] == kUndecided && blocked.Lookups == 1) {
        blocked.Step = static_cast<uint32_t>(step - begin);
        blocked.Place = static_cast<uint32_t>(base);
        std::copy(stack, stack + base, resume_.begin());
      }
    }
    return stack[0];
  }

  TruthValue Look(size_t table, size_t cell, Blocked& blocked) const {
    const TruthValue value = cells_[table][cell];
    if (value == kUndecided) {
      blocked.Entry = std::max(blocked.Entry, plan_.Owner[table][cell]);
      ++blocked.Lookups;
    }
    return value;
  }

  // What trying each candidate of the one entry a row waits for tells: whether the row is
  // designated under all of them (Holds), under none (Fails) or it depends (Waits), and the
  // entry to wait for then. That is the earliest undecided entry in search order that the row
  // meets under some candidate, so that a row which looks up an entry of a later table through
  // an earlier one is looked at again, and may narrow, as soon as the earlier one is decided.
  struct Outlook {
    Trial Result = Trial::Waits;
    size_t WaitFor = 0;
  };

  // A row waits for one entry alone: its value under each of that entry's candidates. The row
  // of a formula that must hold takes out the candidates under which it is not designated.
  Outlook TryCandidates(const DemandedFormula& formula, const Blocked& first, size_t entry) {
    TruthValue& cell = cells_[plan_.Open[entry].Table][plan_.OpenCell[entry]];
    const std::span<const TruthValue> below(resume_.data(), first.Place);
    const ValueSet before = candidates_[entry];
    ValueSet kept = before;
    bool unknown = false;
    Outlook outlook{Trial::Waits, entry};
    for (int v = 0; v < values_; ++v) {
      if (!Contains(before, v)) {
        continue;
      }
      cell = static_cast<TruthValue>(v);
      std::copy(below.begin(), below.end(), stack_.begin());
      stack_[first.Place] = cell;
      Blocked blocked;
      const TruthValue value = Evaluate(formula, first.Step + 1, first.Place + 1, blocked);
      if (value == kUndecided) {
        unknown = true;
        outlook.WaitFor = std::min(outlook.WaitFor, static_cast<size_t>(blocked.Entry));
      } else if (!plan_.Designated[value]) {
        kept = static_cast<ValueSet>(kept & ~(1U << static_cast<unsigned>(v)));
      }
    }
    cell = kUndecided;
    if (formula.Require == Demand::Fail) {
      if (!unknown && (kept == before || kept == 0)) {
        outlook.Result = kept == before ? Trial::Holds : Trial::Fails;
      }
      return outlook;
    }
    if (kept != before) {
      candidate_trail_.push_back(CandidateChange{static_cast<uint32_t>(entry), before});
      candidates_[entry] = kept;
    }
    if ((kept & limit_[entry]) == 0) {
      outlook.Result = Trial::Fails;
    } else if (!unknown) {
      outlook.Result = Trial::Holds;
    }
    return outlook;
  }

  // Evaluates a row: false when its value rejects the partial matrix. A row whose value is
  // still unknown goes to the bucket of the entry it waits for.
  bool Settle(uint32_t row) {
    Tick();
    const uint32_t f = plan_.RowFormula[row];
    const DemandedFormula& formula = plan_.Formulas[f];
    if (formula.Require == Demand::Fail && failed_rows_[f] > 0) {
      return true;  // it fails already; its other rows cannot change that
    }
    Blocked blocked;
    const TruthValue value = EvaluateRow(formula, row - formula.FirstRow, blocked);
    if (value == kUndecided) {
      auto entry = static_cast<size_t>(blocked.Entry);
      if (blocked.Lookups == 1) {
        const Outlook outlook = TryCandidates(formula, blocked, entry);
        if (outlook.Result != Trial::Waits) {
          return formula.Require == Demand::Hold ? outlook.Result == Trial::Holds
                                                 : Count(f, outlook.Result == Trial::Holds);
        }
        entry = outlook.WaitFor;
      }
      buckets_[entry].push_back(row);
      bucket_trail_.push_back(static_cast<uint32_t>(entry));
      return true;
    }
    if (formula.Require == Demand::Hold) {
      return plan_.Designated[value];
    }
    return Count(f, plan_.Designated[value]);
  }

  // Counts a row of formula `f`, which must fail, as designated or not; false when every row
  // of it is designated.
  bool Count(uint32_t f, bool designated) {
    const DemandedFormula& formula = plan_.Formulas[f];
    if (!designated) {
      ++failed_rows_[f];
      count_trail_.push_back(f << 1U | 1U);
      return true;
    }
    ++designated_rows_[f];
    count_trail_.push_back(f << 1U);
    return designated_rows_[f] < formula.Rows;
  }

  // The rows that waited for open entry `position`, just decided.
  bool Propagate(size_t position) {
    const std::vector<uint32_t>& bucket = buckets_[position];
    for (const uint32_t row : bucket) {  // rows go only to later buckets meanwhile
      if (!Settle(row)) {
        return false;
      }
    }
    return true;
  }

  void Undo(const Frame& marks) {
    while (bucket_trail_.size() > marks.BucketMark) {
      buckets_[bucket_trail_.back()].pop_back();
      bucket_trail_.pop_back();
    }
    while (count_trail_.size() > marks.CountMark) {
      const uint32_t change = count_trail_.back();
      count_trail_.pop_back();
      --((change & 1U) != 0 ? failed_rows_ : designated_rows_)[change >> 1U];
    }
    while (candidate_trail_.size() > marks.CandidateMark) {
      const CandidateChange& change = candidate_trail_.back();
      candidates_[change.Entry] = change.Before;
      candidate_trail_.pop_back();
    }
  }

  int HighestImage(ValueSet values, const ValuePermutation& map) const {
    int highest = -1;
    for (int v = 0; v < values_; ++v) {
      if (Contains(values, v)) {
        highest = std::max(highest, static_cast<int>(map[static_cast<size_t>(v)]));
      }
    }
    return highest;
  }

  // False when a symmetry maps the decided prefix below the one at hand, or maps every
  // completion of it below. Each symmetry's comparison goes on from where it stopped one entry
  // higher up, kept in canon_: the entries before that are known to map onto themselves.
  bool Canonical(size_t base, size_t depth) {
    const size_t count = symmetries_->size();
    for (size_t s = 0; s < count; ++s) {
      Tick();
      const uint32_t from = depth > base ? canon_[(depth - 1) * count + s] : 0;
      const uint32_t at = Compare(s, from, static_cast<uint32_t>(depth + 1));
      if (at == kBelow) {
        return false;
      }
      canon_[depth * count + s] = at;
    }
    return true;
  }

  static constexpr uint32_t kBelow = ~uint32_t{0};
  static constexpr uint32_t kAbove = kBelow - 1;

  // Compares the image of the partial matrix under symmetry s with itself from entry `from` on,
  // over the `decided` entries: kBelow when the image is smaller, kAbove when it is larger,
  // else the first entry whose image is not known yet to be its own value.
  uint32_t Compare(size_t s, uint32_t from, uint32_t decided) const {
    if (from == kAbove) {
      return kAbove;
    }
    const ValuePermutation& map = (*symmetries_)[s];
    const uint32_t* sources = plan_.Sources.data() + s * plan_.Open.size();
    for (uint32_t k = from; k < decided; ++k) {
      const uint32_t source = sources[k];
      if (source >= decided && !IsSingle(candidates_[source])) {
        // Undecided: every model below has one of its candidates there. When each of them
        // maps below the value at hand, so does every model's image.
        return HighestImage(candidates_[source], map) < chosen_[k] ? kBelow : k;
      }
      // Decided, or left one candidate by the rows: every model below has that value.
      const TruthValue image = map[source < decided ? chosen_[source] : Least(candidates_[source])];
      if (image != chosen_[k]) {
        return image < chosen_[k] ? kBelow : kAbove;
      }
    }
    return decided;
  }

  // Decides entry `depth` as `value` and looks at what that settles; false when it rejects.
  bool Decide(size_t depth, int value) {
    Frame& frame = frames_[depth];
    frame.Value = value;
    frame.BucketMark = bucket_trail_.size();
    frame.CountMark = count_trail_.size();
    frame.CandidateMark = candidate_trail_.size();
    chosen_[depth] = static_cast<TruthValue>(value);
    cells_[plan_.Open[depth].Table][plan_.OpenCell[depth]] = static_cast<TruthValue>(value);
    return Propagate(depth);
  }

  // Back to the first `keep` entries of the decided prefix: the later ones undecided.
  void Rewind(size_t keep) {
    if (keep >= decided_prefix_) {
      return;
    }
    Undo(frames_[keep]);
    for (size_t k = keep; k < decided_prefix_; ++k) {
      cells_[plan_.Open[k].Table][plan_.OpenCell[k]] = kUndecided;
      limit_[k] = AllValues(values_);
      frames_[k] = Frame{};
    }
    decided_prefix_ = keep;
  }

  // Decides `prefix`, keeping what the last task decided of it: a worker's tasks often share
  // their first entries.
  bool Enter(std::span<const TruthValue> prefix) {
    size_t keep = 0;
    while (keep < std::min(prefix.size(), decided_prefix_) && chosen_[keep] == prefix[keep]) {
      ++keep;
    }
    Rewind(keep);
    while (decided_prefix_ < prefix.size()) {
      const size_t k = decided_prefix_++;
      if (!Decide(k, prefix[k])) {
        return false;  // never: the prefix was live where it was found
      }
    }
    return true;
  }

  // The next value of entry `depth` to try after the last; values_ when none is left. Values
  // that the rows took out count as finished.
  int NextValue(size_t depth) {
    const auto mine = static_cast<ValueSet>(plan_.Allowed[depth] & limit_[depth]);
    int next = frames_[depth].Value + 1;
    for (; next < values_; ++next) {
      if (Contains(mine, next)) {
        if (Contains(candidates_[depth], next)) {
          break;
        }
        done_ += plan_.Weight[depth + 1];
      }
    }
    return next;
  }

  // Searches the subtree of `node`, or the whole tree for an empty one.
  void RunBelow(std::span<const TruthValue> node) {
    if (node.empty()) {
      Run({}, AllValues(values_));
    } else {
      Run(node.first(node.size() - 1), static_cast<ValueSet>(1U << node.back()));
    }
  }

  // Searches below `prefix` with the next entry limited to `mask`.
  void Run(std::span<const TruthValue> prefix, ValueSet mask) {
    if (!Enter(prefix)) {
      Rewind(0);
      return;
    }
    const size_t base = prefix.size();
    limit_[base] = mask;
    size_t depth = base;
    while (!coordinator_.Stopped() && examined_ <= budget_) {
      Frame& frame = frames_[depth];
      if (frame.Value >= 0) {
        Undo(frame);
      }
      const int next = NextValue(depth);
      if (next >= values_) {
        cells_[plan_.Open[depth].Table][plan_.OpenCell[depth]] = kUndecided;
        frame = Frame{};
        limit_[depth] = AllValues(values_);
        if (depth == base) {
          return;
        }
        decided_ = --depth;
        continue;
      }
      const uint64_t before = examined_++;
      Tick();
      if (!Decide(depth, next) || (symmetries_ != nullptr && !Canonical(base, depth))) {
        done_ += plan_.Weight[depth + 1];
        continue;
      }
      if (plan_.SplitAt[depth + 1] != 0 && !Completable(plan_.SplitAt[depth + 1])) {
        done_ += plan_.Weight[depth + 1];
        continue;
      }
      if (cut_ != nullptr && depth + 1 == cut_depth_) {
        cut_->Nodes.emplace_back(chosen_.begin(),
                                 chosen_.begin() + static_cast<std::ptrdiff_t>(depth + 1));
        cut_->Examined.push_back(examined_ - before);
        continue;
      }
      if (depth + 1 == plan_.Open.size()) {
        done_ += plan_.Weight[depth + 1];
        Found();
        continue;
      }
      if (coordinator_.Hungry()) {
        Share(base, depth);
      }
      decided_ = ++depth;
    }
    decided_prefix_ = depth + (frames_[depth].Value >= 0 ? 1 : 0);  // stopped: back to the
    Rewind(base);                                                   // task's prefix
  }

  // Whether the entries from `from` on, which no demanded formula joins with those between the
  // decided ones and them (SplitAt), have a completion under which every row that looks at
  // them meets its demand: when they have none, no model lies below whatever the entries in
  // between are. Leaves everything as it was.
  bool Completable(size_t from) {
    const size_t end = plan_.Open.size();
    const Frame mark = Marks();
    bool found = false;
    size_t depth = from;
    while (!found) {
      if (coordinator_.Stopped() || examined_ > budget_) {
        found = true;  // the search or probe ends anyway; nothing is dropped on the way
        break;
      }
      Frame& frame = frames_[depth];
      if (frame.Value >= 0) {
        Undo(frame);
      }
      const auto mine = static_cast<ValueSet>(plan_.Allowed[depth] & candidates_[depth]);
      int next = frame.Value + 1;
      while (next < values_ && !Contains(mine, next)) {
        ++next;
      }
      if (next >= values_) {
        cells_[plan_.Open[depth].Table][plan_.OpenCell[depth]] = kUndecided;
        frame = Frame{};
        if (depth == from) {
          break;
        }
        --depth;
        continue;
      }
      ++examined_;
      Tick();
      if (Decide(depth, next)) {
        found = depth + 1 == end;
        ++depth;
      }
    }
    Undo(mark);
    for (size_t k = from; k < end; ++k) {
      cells_[plan_.Open[k].Table][plan_.OpenCell[k]] = kUndecided;
      frames_[k] = Frame{};
    }
    return found;
  }

  // A model of a task that waits for the writer stays with the worker until it has gathered
  // kModelsHandedOver of them, so that it takes the coordinator's lock once for them all.
  void Found() {
    if (probing_) {
      return;
    }
    if (!ordered_) {
      ++counted_;
      return;
    }
    if (held_.empty() && coordinator_.AtFront(task_)) {
      coordinator_.Deliver(task_, chosen_, examined_);
      return;
    }
    held_.push_back(Task::Held{examined_, std::vector<TruthValue>(chosen_.begin(), chosen_.end())});
    if (held_.size() >= kModelsHandedOver || coordinator_.AtFront(task_)) {
      coordinator_.DeliverHeld(task_, held_);
    }
  }

  // Gives the upper half of the untried values of the shallowest entry that has any to a
  // worker that has run dry. The rest of this task then all comes before them.
  void Share(size_t base, size_t depth) {
    for (size_t d = base; d <= depth; ++d) {
      const auto untried = static_cast<ValueSet>(candidates_[d] & limit_[d] & plan_.Allowed[d] &
                                                 ~AllValues(frames_[d].Value + 1));
      const int count = std::popcount(untried);
      if (count == 0) {
        continue;
      }
      ValueSet given = untried;
      for (int drop = count / 2; drop > 0; --drop) {
        given = static_cast<ValueSet>(given & (given - 1));  // the lowest ones stay
      }
      if (coordinator_.Donate(task_, std::span<const TruthValue>(chosen_.data(), d), given)) {
        limit_[d] = static_cast<ValueSet>(limit_[d] & ~given);
      }
      return;
    }
  }

  void Tick() {
    if (++work_ >= next_look_) {
      LookAtClock();
    }
  }

  // Looks at the clock: the limits, the cancel flag and the progress report.
  void LookAtClock() {
    next_look_ = work_ + kClockEvery;
    const double elapsed = coordinator_.Elapsed();
    if (options_.MaxSeconds && elapsed >= *options_.MaxSeconds) {
      coordinator_.Stop(SearchEnd::TimeLimit);
    }
    if (options_.Interrupted && options_.Interrupted()) {
      coordinator_.Stop(SearchEnd::Interrupted);
    }
    if (options_.Progress) {
      Publish();
      coordinator_.Progress(elapsed);
    }
  }

  void Publish() {
    WorkerFigures& figures = coordinator_.Figures(id_);
    figures.Examined.store(total_examined_ + examined_, std::memory_order_relaxed);
    figures.Counted.store(total_counted_ + counted_, std::memory_order_relaxed);
    figures.Done.store(done_, std::memory_order_relaxed);
    figures.Decided.store(decided_, std::memory_order_relaxed);
  }

  struct CandidateChange {
    uint32_t Entry = 0;
    ValueSet Before = 0;
  };

  Coordinator& coordinator_;
  const SearchPlan& plan_;
  const SearchOptions& options_;
  size_t id_;
  bool ordered_;  // models go to the coordinator; otherwise they are only counted
  int values_;

  Cells cells_;                       // the tables being completed; kUndecided where open
  std::vector<ValueSet> candidates_;  // per open entry, the values the rows leave it
  std::vector<ValueSet> limit_;       // per open entry, the values this worker's task covers
  std::vector<TruthValue> chosen_;    // per open entry, its value where decided
  std::vector<Task::Held> held_;      // models of the task not yet handed to the coordinator
  std::vector<Frame> frames_;
  size_t decided_prefix_ = 0;  // entries decided by Enter, before the task's own
  size_t decided_ = 0;

  std::vector<uint32_t> designated_rows_;       // per formula that must fail, rows known designated
  std::vector<uint32_t> failed_rows_;           // and rows known not designated
  std::vector<std::vector<uint32_t>> buckets_;  // per open entry, the rows waiting for it
  std::vector<uint32_t> bucket_trail_;          // the bucket of every push, in order
  std::vector<uint32_t> count_trail_;           // formula << 1 | failed, per count raised
  std::vector<CandidateChange> candidate_trail_;
  std::vector<TruthValue> stack_;
  std::vector<TruthValue> resume_;
  std::vector<TruthValue> digits_;

  const std::vector<ValuePermutation>* symmetries_ = nullptr;
  std::vector<uint32_t> canon_;  // per depth and symmetry, where Compare goes on (Canonical)

  TaskList::iterator task_{};
  CutNodes* cut_ = nullptr;
  size_t cut_depth_ = 0;
  static constexpr uint64_t kNoBudget = ~uint64_t{0} - 1;
  uint64_t budget_ = kNoBudget;  // a probe stops once it examined more
  bool probing_ = false;         // models are not handed out
  uint64_t examined_ = 0;        // in the task at hand
  uint64_t counted_ = 0;
  uint64_t total_examined_ = 0;
  uint64_t total_counted_ = 0;
  double done_ = 0;

  uint64_t work_ = 0;
  uint64_t next_look_ = kClockEvery;
};
}  // namespace

std::vector<OpenEntry> OpenEntries(const Matrix& matrix) {
  std::vector<OpenEntry> open;
  for (size_t c = 0; c < matrix.Connectives(); ++c) {
    const std::vector<ValueSet>& entries = matrix.Entries[c];
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!IsSingle(entries[i])) {
        open.push_back(OpenEntry{c, i, entries[i]});
      }
    }
  }
  return open;
}

std::vector<ValuePermutation> Symmetries(const Matrix& matrix) {
  std::vector<ValuePermutation> symmetries;
  const auto n = static_cast<size_t>(matrix.Values);
  ValuePermutation map{};
  std::iota(map.begin(), map.begin() + static_cast<std::ptrdiff_t>(n), TruthValue{0});
  do {
    if (IsSymmetry(matrix, map)) {
      symmetries.push_back(map);
    }
  } while (std::next_permutation(map.begin(), map.begin() + static_cast<std::ptrdiff_t>(n)));
  return symmetries;
}

uint64_t DemandedSize(const MatrixFormula& formula) {
  const std::span<const FormulaStep> program = formula.Formula.Program();
  const auto connectives = static_cast<uint64_t>(std::count_if(
      program.begin(), program.end(),
      [](const FormulaStep& step) { return step.Op != FormulaStep::Kind::Variable; }));
  return formula.Rows * (connectives + 1);
}

uint64_t DemandedSize(const MatrixRule& rule) {
  uint64_t connectives = 0;
  const auto count = [&](const CompiledFormula& formula) {
    const std::span<const FormulaStep> program = formula.Program();
    connectives += static_cast<uint64_t>(std::count_if(
        program.begin(), program.end(),
        [](const FormulaStep& step) { return step.Op != FormulaStep::Kind::Variable; }));
  };
  for (const CompiledFormula& premise : rule.Premises) {
    count(premise);
  }
  count(rule.Conclusion);
  return rule.Rows * (connectives + rule.Premises.size() + 1);
}

std::optional<DemandedOverflow> FirstOverDemandedSize(const Matrix& matrix, uint64_t limit) {
  uint64_t size = 0;
  for (size_t i = 0; i < matrix.Formulas.size(); ++i) {
    const MatrixFormula& formula = matrix.Formulas[i];
    if (formula.Require == Demand::Report) {
      continue;
    }
    size += DemandedSize(formula);
    if (size > limit) {
      return DemandedOverflow{i, size};
    }
  }
  for (size_t r = 0; r < matrix.Rules.size(); ++r) {
    size += DemandedSize(matrix.Rules[r]);
    if (size > limit) {
      return DemandedOverflow{matrix.Formulas.size() + r, size};
    }
  }
  return std::nullopt;
}

MatrixSearch::MatrixSearch(const Matrix& matrix) {
  auto plan = std::make_unique<SearchPlan>();
  plan->Source = &matrix;
  plan->Values = matrix.Values;
  LayOutTables(matrix, *plan);
  plan->Possible = matrix.ModusPonens != ModusPonensDemand::Require ||
                   !matrix.Has(Connective::Implication) || RestrictByModusPonens(matrix, *plan);
  LayOutRuleConnectives(matrix, *plan);
  CompileDemands(matrix, *plan);
  WeighDepths(*plan);
  FindSplits(*plan);
  plan_ = std::move(plan);
}

MatrixSearch::~MatrixSearch() = default;

std::span<const OpenEntry> MatrixSearch::Open() const {
  return plan_->Open;
}

namespace {

// A subtree of a shard split: the partial matrix at its top, and whether its probe ran out
// of steps (a heavy piece); when it did not, the matrices a task of it examines.
struct ShardPiece {
  std::vector<TruthValue> Node;
  uint64_t Examined = 0;
  bool Heavy = true;
};

struct ShardSplit {
  std::vector<ShardPiece> Pieces;  // in search order
  uint64_t Above = 0;              // the matrices examined above the pieces, the root's included
  uint64_t Spent = 0;              // by the probes and the cuts below heavy pieces
};

// Appends the pieces of `cut`, each probed while the split's budget lasts (heavy when not).
void AddPieces(const CutNodes& cut, const SearchShard& shard, ShardSplit& split,
               std::vector<ShardPiece>& pieces, Worker& worker) {
  for (const std::vector<TruthValue>& node : cut.Nodes) {
    ShardPiece piece{node, 0, true};
    if (split.Spent < shard.ProbeSteps) {
      const Worker::Probed probed = worker.Probe(piece.Node, shard.PieceSteps);
      split.Spent += probed.Examined;
      piece.Heavy = !probed.Through;
      piece.Examined = probed.Examined;
    }
    pieces.push_back(std::move(piece));
  }
}

// What deciding the last entries of the nodes of `cut` examined: a task of each counts it.
uint64_t AtTheNodes(const CutNodes& cut) {
  return std::accumulate(cut.Examined.begin(), cut.Examined.end(), uint64_t{0});
}

// Replaces every heavy piece by its live children, probed while the probe budget lasts (a child
// not probed counts as heavy). Cutting below a piece examines a few matrices only, but those
// count too, and the cuts stop at twice the budget. A complete matrix (all `open` entries
// decided) stays as it is.
void SplitHeavyPieces(const SearchShard& shard, size_t open, ShardSplit& split, Worker& worker) {
  std::vector<ShardPiece> pieces;
  for (ShardPiece& piece : split.Pieces) {
    if (!piece.Heavy || split.Spent >= 2 * shard.ProbeSteps || piece.Node.size() == open) {
      pieces.push_back(std::move(piece));
      continue;
    }
    CutNodes below;
    const uint64_t examined = worker.Cut(piece.Node, piece.Node.size() + 1, below);
    split.Spent += examined;
    split.Above += examined - AtTheNodes(below);
    AddPieces(below, shard, split, pieces, worker);
  }
  split.Pieces = std::move(pieces);
}

uint64_t HeavyPieces(const std::vector<ShardPiece>& pieces) {
  return static_cast<uint64_t>(std::count_if(pieces.begin(), pieces.end(),
                                             [](const ShardPiece& piece) { return piece.Heavy; }));
}

// The split of the tree into pieces for shard.Count shards (SearchShard), the same for every
// shard: it depends on the matrix, the count and the probe budgets alone.
ShardSplit SplitForShards(const SearchPlan& plan, const SearchShard& shard, Worker& worker,
                          Coordinator& coordinator) {
  ShardSplit split;
  CutNodes cut;
  uint64_t examined = 0;
  const uint64_t enough = uint64_t{kShardSubtrees} * shard.Count;
  for (size_t depth = 1;; ++depth) {
    cut = CutNodes{};
    examined = worker.Cut({}, depth, cut);
    if (coordinator.Stopped() || cut.Nodes.size() >= enough || depth == plan.Open.size()) {
      break;
    }
  }
  split.Above = 1 + examined - AtTheNodes(cut);
  AddPieces(cut, shard, split, split.Pieces, worker);
  const uint64_t heavy_enough = std::max(kShardHeavyPieces, enough);
  while (!coordinator.Stopped() && split.Spent < shard.ProbeSteps) {
    const uint64_t heavy = HeavyPieces(split.Pieces);
    if (heavy == 0 || heavy >= heavy_enough) {
      break;
    }
    SplitHeavyPieces(shard, plan.Open.size(), split, worker);
  }
  worker.Reset();
  return split;
}

// The shard of each piece, from 0: the heavy ones in turn, in search order; then the others,
// the largest first, each to the shard with the fewest heavy pieces and among those the
// fewest matrices so far (the lowest number among equals), the first shard starting with the
// matrices above the pieces.
std::vector<uint32_t> DealPieces(const ShardSplit& split, uint32_t count) {
  const std::vector<ShardPiece>& pieces = split.Pieces;
  std::vector<uint32_t> shard(pieces.size(), 0);
  std::vector<uint64_t> heavy(count, 0);
  std::vector<size_t> light;
  uint32_t next = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].Heavy) {
      shard[i] = next;
      ++heavy[next];
      next = (next + 1) % count;
    } else {
      light.push_back(i);
    }
  }
  std::stable_sort(light.begin(), light.end(), [&pieces](size_t a, size_t b) {
    return pieces[a].Examined > pieces[b].Examined;
  });
  using Load = std::tuple<uint64_t, uint64_t, uint32_t>;  // heavy pieces, matrices, shard
  std::priority_queue<Load, std::vector<Load>, std::greater<>> least;
  for (uint32_t s = 0; s < count; ++s) {
    least.emplace(heavy[s], s == 0 ? split.Above : 0, s);
  }
  for (const size_t i : light) {
    const auto [heavier, matrices, s] = least.top();
    least.pop();
    shard[i] = s;
    least.emplace(heavier, matrices + pieces[i].Examined, s);
  }
  return shard;
}

// The tasks of a shard: its pieces of the split, in search order.
void AddShardTasks(const SearchPlan& plan, const SearchShard& shard, Worker& worker,
                   Coordinator& coordinator) {
  ShardSplit split = SplitForShards(plan, shard, worker, coordinator);
  if (shard.Index == 1) {
    coordinator.AddExamined(split.Above);
  }
  const std::vector<uint32_t> owner = DealPieces(split, shard.Count);
  for (size_t i = 0; i < split.Pieces.size(); ++i) {
    if (owner[i] + 1 != shard.Index) {
      continue;
    }
    std::vector<TruthValue>& prefix = split.Pieces[i].Node;
    const TruthValue last = prefix.back();
    prefix.pop_back();
    coordinator.AddTask(std::move(prefix), static_cast<ValueSet>(1U << last));
  }
}

// Runs the workers, the first in the calling thread. Each worker copies the root state of
// `root`, which nobody changes meanwhile, itself, so that what it writes lies in memory of its
// own (a thread's allocations come from its own arena, away from the other workers' cache
// lines). The first starts at once; a second thread starts the others, so that the first
// does not wait for them (starting a thread takes tens of microseconds), and starts none once
// the search has stopped.
void RunWorkers(Worker& root, Coordinator& coordinator, size_t workers) {
  if (workers == 1) {
    root.Work();
    return;
  }
  Worker first(root, 0);
  std::thread second([&root, &coordinator, workers] {
    const auto worker = std::make_unique<Worker>(root, 1);
    std::vector<std::thread> threads;
    threads.reserve(workers - 2);
    for (size_t w = 2; w < workers && !coordinator.Stopped(); ++w) {
      threads.emplace_back([&root, w] { std::make_unique<Worker>(root, w)->Work(); });
    }
    worker->Work();
    for (std::thread& thread : threads) {
      thread.join();
    }
  });
  first.Work();
  second.join();
}

}  // namespace

SearchSummary MatrixSearch::Run(const SearchOptions& options, const ModelSink& sink) const {
  const SearchPlan& plan = *plan_;
  if (options.UpToIsomorphism) {
    std::call_once(plan.SymmetriesMade, [&plan] { MakeSymmetries(plan); });
  }
  const size_t workers = std::max(1U, options.Jobs);
  const SearchShard shard = options.Shard.value_or(SearchShard{});
  Coordinator coordinator(plan, options, sink, workers);
  Worker first(coordinator, 0);
  const bool lead = shard.Index == 1;
  const bool possible = plan.Possible && first.SettleRoot();
  if (!possible || plan.Open.empty()) {
    coordinator.AddExamined(lead ? 1 : 0);
    if (lead && possible && !coordinator.Stopped()) {
      coordinator.DeliverRoot();
    }
    return coordinator.Summary();
  }
  if (shard.Count <= 1) {
    coordinator.AddExamined(1);
    coordinator.AddTask({}, AllValues(plan.Values));
  } else {
    AddShardTasks(plan, shard, first, coordinator);
  }
  RunWorkers(first, coordinator, workers);
  return coordinator.Summary();
}

SearchSummary SearchMatrix(const Matrix& matrix, const SearchOptions& options,
                           const ModelSink& sink) {
  return MatrixSearch(matrix).Run(options, sink);
}

}  // namespace tavrion
