#include "AxiomIndependence.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "MatrixSearch.h"

namespace tavrion {

namespace {

MatrixFormula AxiomFormula(const CalculusAxiom& axiom, int values, Demand demand) {
  MatrixFormula formula;
  formula.Name = axiom.Name;
  formula.Text = axiom.Text;
  formula.Formula = axiom.Formula;
  formula.Rows =
      RowCount(values, axiom.Formula.Variables().size(), std::numeric_limits<uint64_t>::max())
          .value_or(std::numeric_limits<uint64_t>::max());
  formula.Require = demand;
  formula.Position = axiom.Position;
  return formula;
}

// The search matrix with each entry fixed at the model's value.
Matrix FixedModel(Matrix matrix, const TableSet& tables) {
  for (size_t c = 0; c < matrix.Entries.size(); ++c) {
    for (size_t i = 0; i < matrix.Entries[c].size(); ++i) {
      matrix.Entries[c][i] = static_cast<ValueSet>(1U << tables.Tables[c][i]);
    }
  }
  return matrix;
}

class AxiomSearch {
 public:
  AxiomSearch(const Calculus& calculus, const IndependenceOptions& options, size_t axiom)
      : calculus_(calculus), options_(options) {
    answer_.Axiom = axiom;
  }

  AxiomAnswer Run() {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<SearchSize> sizes = SearchSizes(options_.MinValues, options_.MaxValues);
    answer_.Answer = IndependenceAnswer::NoModel;
    for (size_t k = 0; k < sizes.size(); ++k) {
      SearchOptions search;
      search.MaxModels = 1;
      // The first model in the search order is the first of its class, so searching up to
      // isomorphism finds the same one and skips the images of what failed.
      search.UpToIsomorphism = true;
      search.Interrupted = options_.Interrupted;
      if (options_.MaxSeconds) {
        const double spent =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        search.MaxSeconds = *options_.MaxSeconds - spent;
      }
      const SearchEnd end = search.MaxSeconds && *search.MaxSeconds <= 0 ? SearchEnd::TimeLimit
                                                                         : Search(sizes[k], search);
      if (end == SearchEnd::ModelLimit) {
        answer_.Answer = IndependenceAnswer::Independent;
        answer_.Size = sizes[k];
        break;
      }
      if (end == SearchEnd::Interrupted) {
        answer_.Interrupted = true;
        break;
      }
      if (end == SearchEnd::TimeLimit) {
        answer_.Answer = IndependenceAnswer::Open;
        answer_.Remaining.assign(sizes.begin() + static_cast<std::ptrdiff_t>(k), sizes.end());
        break;
      }
    }
    answer_.Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return std::move(answer_);
  }

 private:
  SearchEnd Search(SearchSize size, const SearchOptions& search) {
    const Matrix matrix = IndependenceMatrix(calculus_, answer_.Axiom, size);
    const SearchSummary summary = SearchMatrix(matrix, search, [&](const SearchModel& model) {
      answer_.Model = FixedModel(matrix, model.Tables);
      return true;
    });
    answer_.Examined += summary.Examined;
    if (summary.Models > 0) {
      const MatrixTables tables(*answer_.Model);
      answer_.Failure = FindWitness(calculus_.Axioms[answer_.Axiom].Formula, tables.View(),
                                    answer_.Model->Designated)
                            .value_or(Witness{});
      return SearchEnd::ModelLimit;
    }
    return summary.End;
  }

  const Calculus& calculus_;
  const IndependenceOptions& options_;
  AxiomAnswer answer_;
};

}  // namespace

ValueSet TopValues(int values, int count) {
  return static_cast<ValueSet>(AllValues(values) & ~AllValues(values - count));
}

std::vector<SearchSize> SearchSizes(int min_values, int max_values) {
  std::vector<SearchSize> sizes;
  for (int n = min_values; n <= max_values; ++n) {
    for (int d = 1; d < n; ++d) {
      sizes.push_back({n, d});
    }
  }
  return sizes;
}

Matrix IndependenceMatrix(const Calculus& calculus, size_t axiom, SearchSize size) {
  Matrix matrix;
  matrix.Values = size.Values;
  matrix.Designated = TopValues(size.Values, size.Designated);
  matrix.FormulaReading = calculus.FormulaReading;
  matrix.ModusPonens = calculus.ModusPonens;
  matrix.Syntax = FormulaSyntax::Known();
  matrix.Entries.resize(kKnownConnectives);
  for (size_t c = 0; c < kKnownConnectives; ++c) {
    if (calculus.Connectives[c]) {
      matrix.Entries[c].assign(TableSize(size.Values, matrix.Arity(c)), AllValues(size.Values));
    }
  }
  for (size_t k = 0; k < calculus.Axioms.size(); ++k) {
    matrix.Formulas.push_back(
        AxiomFormula(calculus.Axioms[k], size.Values, k == axiom ? Demand::Fail : Demand::Hold));
  }
  return matrix;
}

std::optional<size_t> FirstOverSearchSize(const Calculus& calculus, int values) {
  if (calculus.Axioms.empty()) {
    return std::nullopt;
  }
  const std::optional<DemandedOverflow> over =
      FirstOverDemandedSize(IndependenceMatrix(calculus, 0, {values, 1}));
  return over ? std::optional<size_t>(over->Formula) : std::nullopt;
}

std::vector<AxiomAnswer> ProveIndependence(
    const Calculus& calculus, const IndependenceOptions& options,
    const std::function<void(const AxiomAnswer&)>& answered) {
  std::vector<size_t> asked = options.Axioms;
  if (asked.empty()) {
    for (size_t axiom = 0; axiom < calculus.Axioms.size(); ++axiom) {
      asked.push_back(axiom);
    }
  }
  const size_t count = asked.size();
  std::vector<std::optional<AxiomAnswer>> answers(count);
  std::atomic<size_t> next{0};
  std::mutex handing;
  size_t handed = 0;
  std::atomic<bool> stopped{false};
  const auto work = [&] {
    for (size_t k; (k = next++) < count && !stopped;) {
      AxiomAnswer answer = AxiomSearch(calculus, options, asked[k]).Run();
      const std::lock_guard<std::mutex> lock(handing);
      answers[k] = std::move(answer);
      for (; !stopped && handed < count && answers[handed]; ++handed) {
        if (answers[handed]->Interrupted) {
          stopped = true;
        } else if (answered) {
          answered(*answers[handed]);
        }
      }
    }
  };
  const size_t workers = std::min<size_t>(std::max(options.Jobs, 1U), count);
  std::vector<std::thread> threads;
  for (size_t k = 1; k < workers; ++k) {
    threads.emplace_back(work);
  }
  work();
  for (std::thread& thread : threads) {
    thread.join();
  }
  std::vector<AxiomAnswer> all;
  all.reserve(count);
  for (size_t k = 0; k < count && answers[k] && !answers[k]->Interrupted; ++k) {
    all.push_back(std::move(*answers[k]));
  }
  return all;
}

}  // namespace tavrion
