// The matrix search against a brute force written here: every completion of the open entries
// enumerated in order and checked one by one with an evaluator of the test's own, and the
// classes up to isomorphism formed by applying every admissible permutation to every model.
// Random small searches (2 or 3 values, a few open entries, random demands), each written as a
// matrix file so that the reader's layout is part of what is checked. Then the limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "MatrixFile.h"
#include "MatrixSearch.h"

namespace tavrion {
namespace {

// The connectives in the order of the search, as the test names them.
constexpr char kTables[] = {'>', '~', '&', 'v'};

std::string Symbol(char op) {
  return op == '>' ? "->" : std::string(1, op);
}

// ---- a search problem of the test's own ----

struct Node {
  char Op = 0;  // a letter, or '~', '&', 'v', '>'
  int Left = -1;
  int Right = -1;
};

struct Formula {
  std::vector<Node> Nodes;
  int Root = -1;
  std::string Require;  // "hold", "fail" or "" (reported)

  std::string Text(int node) const {
    const Node& n = Nodes[static_cast<size_t>(node)];
    if (n.Op >= 'A' && n.Op <= 'Z') {
      return std::string(1, n.Op);
    }
    if (n.Op == '~') {
      return "~(" + Text(n.Left) + ")";
    }
    return "(" + Text(n.Left) + ")" + Symbol(n.Op) + "(" + Text(n.Right) + ")";
  }

  std::vector<char> Letters() const {
    std::set<char> letters;
    for (const Node& n : Nodes) {
      if (n.Op >= 'A' && n.Op <= 'Z') {
        letters.insert(n.Op);
      }
    }
    return {letters.begin(), letters.end()};
  }
};

// Tables as maps from a connective to its entries (x, or x * n + y), each entry a list of the
// values it may take: one for a fixed entry.
using Tables = std::map<char, std::vector<std::vector<int>>>;
// A completion: per connective, its entries.
using Completion = std::map<char, std::vector<int>>;

struct Problem {
  int Values = 3;
  std::set<int> Designated;
  Tables Allowed;
  std::vector<Formula> Formulas;
  bool ModusPonens = true;

  std::string File() const {
    std::string file = "values = " + std::to_string(Values) + "\ndesignated = [";
    for (const int d : Designated) {
      file += (d == *Designated.begin() ? "" : ", ") + std::to_string(d);
    }
    file += "]\n";
    file += ModusPonens ? "" : "modus_ponens = \"ignore\"\n";
    file += "[connectives]\n";
    for (const auto& [op, entries] : Allowed) {
      file += "\"" + Symbol(op) + "\" = ";
      const auto entry = [&](const std::vector<int>& allowed) {
        if (allowed.size() == 1) {
          return std::to_string(allowed[0]);
        }
        if (static_cast<int>(allowed.size()) == Values && allowed.front() == 0) {
          return std::string("\"?\"");
        }
        std::string list = "[";
        for (size_t i = 0; i < allowed.size(); ++i) {
          list += (i == 0 ? "" : ", ") + std::to_string(allowed[i]);
        }
        return list + "]";
      };
      const auto n = static_cast<size_t>(Values);
      if (op == '~') {
        file += "[";
        for (size_t x = 0; x < n; ++x) {
          file += (x == 0 ? "" : ", ") + entry(entries[x]);
        }
        file += "]\n";
        continue;
      }
      file += "[";
      for (size_t x = 0; x < n; ++x) {
        file += x == 0 ? "[" : ", [";
        for (size_t y = 0; y < n; ++y) {
          file += (y == 0 ? "" : ", ") + entry(entries[x * n + y]);
        }
        file += "]";
      }
      file += "]\n";
    }
    for (const Formula& formula : Formulas) {
      file += "[[formula]]\ntext = \"" + formula.Text(formula.Root) + "\"\n";
      if (!formula.Require.empty()) {
        file += "require = \"" + formula.Require + "\"\n";
      }
    }
    return file;
  }
};

int Apply(const Completion& m, int values, char op, int x, int y) {
  const std::vector<int>& table = m.at(op);
  return op == '~' ? table[static_cast<size_t>(x)] : table[static_cast<size_t>(x * values + y)];
}

int Value(const Formula& f, int node, const Completion& m, int values,
          const std::map<char, int>& a) {
  const Node& n = f.Nodes[static_cast<size_t>(node)];
  if (n.Op >= 'A' && n.Op <= 'Z') {
    return a.at(n.Op);
  }
  if (n.Op == '~') {
    return Apply(m, values, '~', Value(f, n.Left, m, values, a), 0);
  }
  return Apply(m, values, n.Op, Value(f, n.Left, m, values, a), Value(f, n.Right, m, values, a));
}

bool Holds(const Problem& p, const Formula& f, const Completion& m) {
  const std::vector<char> letters = f.Letters();
  std::vector<int> digits(letters.size(), 0);
  while (true) {
    std::map<char, int> a;
    for (size_t i = 0; i < letters.size(); ++i) {
      a[letters[i]] = digits[i];
    }
    if (p.Designated.count(Value(f, f.Root, m, p.Values, a)) == 0) {
      return false;
    }
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == p.Values - 1) {
      digits[--i] = 0;
    }
    if (i == 0) {
      return true;
    }
    ++digits[i - 1];
  }
}

bool IsModel(const Problem& p, const Completion& m) {
  for (const Formula& f : p.Formulas) {
    if ((f.Require == "hold" && !Holds(p, f, m)) || (f.Require == "fail" && Holds(p, f, m))) {
      return false;
    }
  }
  if (p.ModusPonens && m.count('>') != 0) {
    for (const int x : p.Designated) {
      for (int y = 0; y < p.Values; ++y) {
        if (p.Designated.count(y) == 0 && p.Designated.count(Apply(m, p.Values, '>', x, y)) != 0) {
          return false;
        }
      }
    }
  }
  return true;
}

// The open entries in the order of the search: (connective, entry).
std::vector<std::pair<char, size_t>> Open(const Problem& p) {
  std::vector<std::pair<char, size_t>> open;
  for (const char op : kTables) {
    const auto table = p.Allowed.find(op);
    if (table == p.Allowed.end()) {
      continue;
    }
    for (size_t i = 0; i < table->second.size(); ++i) {
      if (table->second[i].size() > 1) {
        open.emplace_back(op, i);
      }
    }
  }
  return open;
}

std::vector<int> OpenValues(const Problem& p, const Completion& m) {
  std::vector<int> values;
  for (const auto& [op, i] : Open(p)) {
    values.push_back(m.at(op)[i]);
  }
  return values;
}

// Every completion in the order of the search, the first open entry slowest.
std::vector<Completion> Completions(const Problem& p) {
  const std::vector<std::pair<char, size_t>> open = Open(p);
  std::vector<size_t> choice(open.size(), 0);
  std::vector<Completion> all;
  while (true) {
    Completion m;
    for (const auto& [op, entries] : p.Allowed) {
      for (const std::vector<int>& allowed : entries) {
        m[op].push_back(allowed[0]);
      }
    }
    for (size_t k = 0; k < open.size(); ++k) {
      m[open[k].first][open[k].second] = p.Allowed.at(open[k].first)[open[k].second][choice[k]];
    }
    all.push_back(m);
    size_t k = open.size();
    while (k > 0 &&
           choice[k - 1] + 1 == p.Allowed.at(open[k - 1].first)[open[k - 1].second].size()) {
      choice[--k] = 0;
    }
    if (k == 0) {
      return all;
    }
    ++choice[k - 1];
  }
}

// The permutations that keep the designated set and map each entry's allowed values onto
// those of the entry it moves to.
std::vector<std::vector<int>> Admissible(const Problem& p) {
  std::vector<int> s(static_cast<size_t>(p.Values));
  std::iota(s.begin(), s.end(), 0);
  std::vector<std::vector<int>> admissible;
  do {
    bool ok = true;
    for (int v = 0; v < p.Values; ++v) {
      ok = ok && p.Designated.count(v) == p.Designated.count(s[static_cast<size_t>(v)]);
    }
    for (const auto& [op, entries] : p.Allowed) {
      for (size_t i = 0; i < entries.size() && ok; ++i) {
        const auto n = static_cast<size_t>(p.Values);
        const size_t image =
            op == '~' ? static_cast<size_t>(s[i])
                      : static_cast<size_t>(s[i / n]) * n + static_cast<size_t>(s[i % n]);
        std::set<int> mapped;
        for (const int v : entries[i]) {
          mapped.insert(s[static_cast<size_t>(v)]);
        }
        ok = mapped == std::set<int>(entries[image].begin(), entries[image].end());
      }
    }
    if (ok) {
      admissible.push_back(s);
    }
  } while (std::next_permutation(s.begin(), s.end()));
  return admissible;
}

// The image of a completion: entry (s x, s y) of the image is s of entry (x, y).
Completion Image(const Problem& p, const Completion& m, const std::vector<int>& s) {
  Completion image = m;
  const auto n = static_cast<size_t>(p.Values);
  for (const auto& [op, table] : m) {
    for (size_t i = 0; i < table.size(); ++i) {
      const size_t to = op == '~'
                            ? static_cast<size_t>(s[i])
                            : static_cast<size_t>(s[i / n]) * n + static_cast<size_t>(s[i % n]);
      image[op][to] = s[static_cast<size_t>(table[i])];
    }
  }
  return image;
}

// A random formula over A, B and sometimes C with the connectives that have tables.
int RandomNode(Formula& f, const std::vector<char>& ops, int depth, std::mt19937& random) {
  Node node;
  if (depth == 0 || random() % 4 == 0) {
    node.Op = static_cast<char>('A' + random() % (random() % 3 == 0 ? 3 : 2));
  } else {
    node.Op = ops[random() % ops.size()];
    node.Left = RandomNode(f, ops, depth - 1, random);
    if (node.Op != '~') {
      node.Right = RandomNode(f, ops, depth - 1, random);
    }
  }
  f.Nodes.push_back(node);
  return static_cast<int>(f.Nodes.size()) - 1;
}

Problem RandomProblem(std::mt19937& random) {
  Problem p;
  p.Values = 2 + static_cast<int>(random() % 2);
  const auto n = static_cast<size_t>(p.Values);
  do {
    p.Designated.clear();
    for (int v = 0; v < p.Values; ++v) {
      if (random() % 2 == 0) {
        p.Designated.insert(v);
      }
    }
  } while (p.Designated.empty());
  p.ModusPonens = random() % 3 != 0;

  std::vector<char> ops;
  for (const char op : kTables) {
    if (random() % 3 != 0) {
      ops.push_back(op);
    }
  }
  if (ops.empty()) {
    ops.push_back('>');
  }
  // Half the problems are built to be symmetric under a permutation that keeps the designated
  // set: an entry's allowed values fix those of every entry in its orbit.
  std::vector<int> s(n);
  std::iota(s.begin(), s.end(), 0);
  if (random() % 2 == 0) {
    std::vector<int> in(p.Designated.begin(), p.Designated.end());
    std::vector<int> out;
    for (int v = 0; v < p.Values; ++v) {
      if (p.Designated.count(v) == 0) {
        out.push_back(v);
      }
    }
    std::vector<int> in_image = in;
    std::vector<int> out_image = out;
    std::shuffle(in_image.begin(), in_image.end(), random);
    std::shuffle(out_image.begin(), out_image.end(), random);
    for (size_t i = 0; i < in.size(); ++i) {
      s[static_cast<size_t>(in[i])] = in_image[i];
    }
    for (size_t i = 0; i < out.size(); ++i) {
      s[static_cast<size_t>(out[i])] = out_image[i];
    }
  }
  const auto power = [&](int v, size_t k) {
    for (size_t i = 0; i < k; ++i) {
      v = s[static_cast<size_t>(v)];
    }
    return v;
  };
  const auto mapped = [&](const std::vector<int>& set, size_t k) {
    std::vector<int> image;
    image.reserve(set.size());
    for (const int v : set) {
      image.push_back(power(v, k));
    }
    std::sort(image.begin(), image.end());
    return image;
  };
  size_t open = 0;
  const size_t most_open = 2 + random() % 5;
  for (const char op : ops) {
    const size_t size = op == '~' ? n : n * n;
    const auto image = [&](size_t i) {
      return op == '~' ? static_cast<size_t>(s[i])
                       : static_cast<size_t>(s[i / n]) * n + static_cast<size_t>(s[i % n]);
    };
    std::vector<std::vector<int>>& entries = p.Allowed[op];
    entries.assign(size, {});
    for (size_t i = 0; i < size; ++i) {
      if (!entries[i].empty()) {
        continue;
      }
      std::vector<size_t> orbit;
      for (size_t j = i; orbit.empty() || j != i; j = image(j)) {
        orbit.push_back(j);
      }
      const size_t k = orbit.size();
      std::vector<int> allowed;
      if (open < most_open && random() % 3 == 0) {
        for (int v = 0; v < p.Values; ++v) {
          if (random() % 4 != 0) {
            allowed.push_back(v);
          }
        }
      } else {
        std::vector<int> fixed;
        for (int v = 0; v < p.Values; ++v) {
          if (power(v, k) == v) {
            fixed.push_back(v);
          }
        }
        if (!fixed.empty()) {
          allowed = {fixed[random() % fixed.size()]};
        }
      }
      if (allowed.empty() || (allowed.size() == 1 && power(allowed[0], k) != allowed[0]) ||
          (allowed.size() > 1 && mapped(allowed, k) != allowed)) {
        allowed.resize(n);
        std::iota(allowed.begin(), allowed.end(), 0);
      }
      open += allowed.size() > 1 ? k : 0;
      for (size_t t = 0; t < k; ++t) {
        entries[orbit[t]] = mapped(allowed, t);
      }
    }
  }
  const size_t formulas = 1 + random() % 4;
  for (size_t i = 0; i < formulas; ++i) {
    Formula f;
    f.Root = RandomNode(f, ops, 1 + static_cast<int>(random() % 3), random);
    const unsigned demand = random() % 5;
    f.Require = demand < 2 ? "hold" : (demand < 4 ? "fail" : "");
    p.Formulas.push_back(f);
  }
  return p;
}

// What the search hands out, each model as its open entries' values.
struct Found {
  std::vector<std::vector<int>> Models;
  std::vector<Completion> Tables;
  SearchSummary Summary;
};

Found Search(const Matrix& matrix, const SearchOptions& options) {
  Found found;
  found.Summary = SearchMatrix(matrix, options, [&](const SearchModel& model) {
    EXPECT_EQ(model.Number, found.Models.size() + 1);
    found.Models.emplace_back(model.Open.begin(), model.Open.end());
    Completion tables;
    for (size_t c = 0; c < kKnownConnectives; ++c) {
      for (const TruthValue v : model.Tables.Tables[c]) {
        tables[kTables[c]].push_back(v);
      }
    }
    found.Tables.push_back(tables);
    return true;
  });
  return found;
}

// The same search on 2 to 8 workers and, without a limit, as 1 to 5 shards run one after
// another: the models, their order and the summary (but its seconds) as on one worker.
void ExpectSameOnEveryWorkerCount(const Matrix& matrix, const SearchOptions& options,
                                  std::mt19937& random) {
  const Found one = Search(matrix, options);
  SearchOptions many = options;
  many.Jobs = 2 + random() % 7;
  const Found parallel = Search(matrix, many);
  EXPECT_EQ(parallel.Models, one.Models) << many.Jobs << " workers";
  EXPECT_EQ(parallel.Summary.Examined, one.Summary.Examined) << many.Jobs << " workers";
  EXPECT_EQ(parallel.Summary.Models, one.Summary.Models);
  EXPECT_EQ(parallel.Summary.End, one.Summary.End);

  if (options.MaxModels) {
    return;
  }
  SearchShard shard;
  shard.Count = 1 + random() % 5;
  std::vector<std::vector<int>> models;
  uint64_t examined = 0;
  for (shard.Index = 1; shard.Index <= shard.Count; ++shard.Index) {
    SearchOptions part = options;
    part.Shard = shard;
    part.Jobs = 1 + random() % 3;
    Found found;
    found.Summary = SearchMatrix(matrix, part, [&](const SearchModel& model) {
      found.Models.emplace_back(model.Open.begin(), model.Open.end());
      return true;
    });
    examined += found.Summary.Examined;
    EXPECT_TRUE(found.Summary.Complete());
    models.insert(models.end(), found.Models.begin(), found.Models.end());
  }
  std::sort(models.begin(), models.end());  // the search order is the order of the values
  EXPECT_EQ(models, one.Models) << shard.Count << " shards";
  EXPECT_EQ(examined, one.Summary.Examined) << shard.Count << " shards";
}

// What a random problem should give, worked out by checking every completion; whether it has
// models, and whether some of them are images of others.
struct Checked {
  bool Models = false;
  bool Classes = false;
};

Checked ExpectTheModelsOfCheckingEveryCompletion(const Problem& p, size_t round,
                                                 std::mt19937& random) {
  const std::string file = p.File();
  SCOPED_TRACE(file);
  const MatrixRead read = ParseMatrix(file, "random.toml", SearchReadOptions());
  EXPECT_TRUE(read.Value) << read.Error.Message();
  if (!read.Value) {
    return {};
  }

  std::vector<Completion> models;
  for (const Completion& m : Completions(p)) {
    if (IsModel(p, m)) {
      models.push_back(m);
    }
  }
  std::vector<std::vector<int>> expected;
  expected.reserve(models.size());
  for (const Completion& m : models) {
    expected.push_back(OpenValues(p, m));
  }

  const Found found = Search(*read.Value, SearchOptions{});
  EXPECT_EQ(found.Models, expected);
  EXPECT_EQ(found.Tables, models);
  EXPECT_EQ(found.Summary.Models, models.size());
  EXPECT_TRUE(found.Summary.Complete());

  // The first of each class, in order: a model not yet met as the image of an earlier one.
  // Every image of a model is a model.
  const std::vector<std::vector<int>> permutations = Admissible(p);
  std::set<std::vector<int>> met;
  std::vector<std::vector<int>> firsts;
  const std::set<std::vector<int>> all(expected.begin(), expected.end());
  for (const Completion& m : models) {
    if (met.count(OpenValues(p, m)) != 0) {
      continue;
    }
    firsts.push_back(OpenValues(p, m));
    for (const std::vector<int>& s : permutations) {
      const std::vector<int> image = OpenValues(p, Image(p, m, s));
      EXPECT_EQ(all.count(image), 1U);
      met.insert(image);
    }
  }
  SearchOptions classes;
  classes.UpToIsomorphism = true;
  EXPECT_EQ(Search(*read.Value, classes).Models, firsts);

  // A limit keeps the first models.
  SearchOptions first;
  if (!expected.empty()) {
    first.MaxModels = 1 + random() % expected.size();
    const Found limited = Search(*read.Value, first);
    EXPECT_EQ(limited.Models,
              std::vector<std::vector<int>>(
                  expected.begin(), expected.begin() + static_cast<long>(*first.MaxModels)));
    EXPECT_EQ(limited.Summary.End, SearchEnd::ModelLimit);
    EXPECT_FALSE(limited.Summary.Complete());
  }

  // Every number of workers and every split into shards finds the same, in the same order.
  if (round % 4 == 0) {
    ExpectSameOnEveryWorkerCount(*read.Value, SearchOptions{}, random);
    ExpectSameOnEveryWorkerCount(*read.Value, classes, random);
    ExpectSameOnEveryWorkerCount(*read.Value, first, random);
  }
  return {!models.empty(), firsts.size() < expected.size()};
}

TEST(MatrixSearch, ModelsAndClassesAreThoseOfCheckingEveryCompletion) {
  std::mt19937 random(20260215);
  int with_models = 0;
  int with_classes = 0;
  for (size_t round = 0; round < 1000; ++round) {
    const Problem p = RandomProblem(random);
    const Checked checked = ExpectTheModelsOfCheckingEveryCompletion(p, round, random);
    if (HasFailure()) {
      return;
    }
    with_models += checked.Models ? 1 : 0;
    with_classes += checked.Classes ? 1 : 0;
  }
  // The random problems are not all trivial.
  EXPECT_GT(with_models, 250);
  EXPECT_GT(with_classes, 40);
}

// A problem whose demands fall apart: no formula has both "&" and "~" or "v", so once "->" and
// "~" are decided "v" is searched on its own first, and a "v" that nothing completes drops every
// "&" with it. Every table has open entries, "&" and "v" one to three.
Problem FallingApart(std::mt19937& random) {
  Problem p;
  p.Values = 2 + static_cast<int>(random() % 2);
  while (p.Designated.empty()) {
    for (int v = 0; v < p.Values; ++v) {
      if (random() % 2 == 0) {
        p.Designated.insert(v);
      }
    }
  }
  p.ModusPonens = random() % 2 == 0;
  const auto n = static_cast<size_t>(p.Values);
  for (const char op : kTables) {
    std::vector<std::vector<int>>& entries = p.Allowed[op];
    entries.assign(op == '~' ? n : n * n, {});
    for (std::vector<int>& entry : entries) {
      entry = {static_cast<int>(random() % n)};
    }
    const size_t open = op == '&' || op == 'v' ? 1 + random() % 3 : random() % 2;
    for (size_t k = 0; k < open; ++k) {
      std::vector<int>& entry = entries[random() % entries.size()];
      entry.resize(n);
      std::iota(entry.begin(), entry.end(), 0);
    }
  }
  const std::vector<char> groups[2] = {{'>', '&'}, {'>', '~', 'v'}};
  const size_t formulas = 2 + random() % 4;
  for (size_t i = 0; i < formulas; ++i) {
    Formula f;
    const std::vector<char>& ops = groups[random() % 2];
    const int depth = 1 + static_cast<int>(random() % 3);
    f.Root = RandomNode(f, ops, depth, random);
    f.Require = random() % 2 == 0 ? "hold" : "fail";
    p.Formulas.push_back(f);
  }
  return p;
}

TEST(MatrixSearch, ProblemsThatFallApartKeepTheModelsOfCheckingEveryCompletion) {
  std::mt19937 random(20261222);
  int with_models = 0;
  for (size_t round = 0; round < 400; ++round) {
    const Problem p = FallingApart(random);
    with_models += ExpectTheModelsOfCheckingEveryCompletion(p, round, random).Models ? 1 : 0;
    if (HasFailure()) {
      return;
    }
  }
  EXPECT_GT(with_models, 20);  // not all trivial
}

// Shards whose split probes each piece for a few steps only, so that on these small trees the
// pieces are heavy and are cut deeper and deeper, and whose probe budget may run out halfway:
// the shards still hold every model of the whole search once, the matrices they examine add
// up to the whole search's, and a shard is the same on any number of workers (every shard
// works out the split alone, before its workers start).
void ExpectShardsSplitDeeperToCoverTheSearch(const Problem& p, std::mt19937& random) {
  const std::string file = p.File();
  SCOPED_TRACE(file);
  const MatrixRead read = ParseMatrix(file, "random.toml", SearchReadOptions());
  ASSERT_TRUE(read.Value) << read.Error.Message();
  for (const bool classes : {false, true}) {
    SearchOptions options;
    options.UpToIsomorphism = classes;
    const Found whole = Search(*read.Value, options);
    SearchShard shard;
    shard.Count = 2 + random() % 7;
    shard.PieceSteps = 1 + random() % 6;
    shard.ProbeSteps = random() % 2 == 0 ? uint64_t{1} << 20U : 5 + random() % 60;
    SCOPED_TRACE(std::to_string(shard.Count) + " shards, probes of " +
                 std::to_string(shard.PieceSteps) + " steps, " + std::to_string(shard.ProbeSteps) +
                 " in all" + (classes ? ", classes" : ""));
    std::vector<std::vector<int>> models;
    uint64_t examined = 0;
    for (shard.Index = 1; shard.Index <= shard.Count; ++shard.Index) {
      SearchOptions part = options;
      part.Shard = shard;
      part.Jobs = 1 + random() % 4;
      const Found found = Search(*read.Value, part);
      part.Jobs = 1 + random() % 4;
      const Found again = Search(*read.Value, part);
      EXPECT_EQ(again.Models, found.Models) << "shard " << shard.Index;
      EXPECT_EQ(again.Summary.Examined, found.Summary.Examined) << "shard " << shard.Index;
      EXPECT_TRUE(found.Summary.Complete());
      examined += found.Summary.Examined;
      models.insert(models.end(), found.Models.begin(), found.Models.end());
    }
    std::sort(models.begin(), models.end());  // the search order is the order of the values
    EXPECT_EQ(models, whole.Models);
    EXPECT_EQ(examined, whole.Summary.Examined);
  }
}

TEST(MatrixSearch, ShardsSplitDeeperStillHoldEveryModelOnce) {
  std::mt19937 random(20261223);
  for (size_t round = 0; round < 150; ++round) {
    ExpectShardsSplitDeeperToCoverTheSearch(
        round % 2 == 0 ? RandomProblem(random) : FallingApart(random), random);
    if (HasFailure()) {
      return;
    }
  }
}

TEST(MatrixSearch, SymmetriesKeepTheDesignatedSetAndTheFixedEntries) {
  const auto symmetries = [](const std::string& file) {
    const MatrixRead read = ParseMatrix(file, "s.toml", SearchReadOptions());
    EXPECT_TRUE(read.Value) << read.Error.Message();
    std::vector<std::vector<int>> maps;
    for (const ValuePermutation& map : Symmetries(*read.Value)) {
      maps.emplace_back(map.begin(), map.begin() + read.Value->Values);
    }
    return maps;
  };
  // Everything open: every permutation of the undesignated values.
  EXPECT_EQ(
      symmetries("values = 3\ndesignated = [2]\n[connectives]\n\"~\" = [\"?\", \"?\", \"?\"]\n"),
      (std::vector<std::vector<int>>{{0, 1, 2}, {1, 0, 2}}));
  // ~0 = 1 fixed: swapping 0 and 1 would need ~1 = 0 fixed as well.
  EXPECT_EQ(symmetries("values = 3\ndesignated = [2]\n[connectives]\n\"~\" = [1, \"?\", \"?\"]\n"),
            (std::vector<std::vector<int>>{{0, 1, 2}}));
  EXPECT_EQ(symmetries("values = 3\ndesignated = [2]\n[connectives]\n\"~\" = [1, 0, \"?\"]\n"),
            (std::vector<std::vector<int>>{{0, 1, 2}, {1, 0, 2}}));
  // A list maps onto the list of the entry it moves to.
  EXPECT_EQ(
      symmetries("values = 3\ndesignated = [2]\n[connectives]\n\"~\" = [[0, 2], [1, 2], 2]\n"),
      (std::vector<std::vector<int>>{{0, 1, 2}, {1, 0, 2}}));
  EXPECT_EQ(
      symmetries("values = 3\ndesignated = [2]\n[connectives]\n\"~\" = [[0, 2], [0, 1], 2]\n"),
      (std::vector<std::vector<int>>{{0, 1, 2}}));
  // Two designated values and two others: four permutations.
  EXPECT_EQ(symmetries("values = 4\ndesignated = [1, 3]\n").size(), 4U);
}

// A search far too large to finish: four values, every entry open, nothing demanded.
constexpr std::string_view kEndless =
    "values = 4\ndesignated = [3]\n[connectives]\n"
    "\"->\" = [[\"?\", \"?\", \"?\", \"?\"], [\"?\", \"?\", \"?\", \"?\"], "
    "[\"?\", \"?\", \"?\", \"?\"], [\"?\", \"?\", \"?\", \"?\"]]\n"
    "\"~\" = [\"?\", \"?\", \"?\", \"?\"]\n"
    "[[formula]]\ntext = \"A->(B->A)\"\nrequire = \"fail\"\n";

TEST(MatrixSearch, TheTimeLimitAndTheSinkStopTheSearchAndProgressIsReported) {
  const MatrixRead read = ParseMatrix(kEndless, "endless.toml", SearchReadOptions());
  ASSERT_TRUE(read.Value) << read.Error.Message();
  SearchOptions timed;
  timed.MaxSeconds = 0.2;
  timed.ProgressSeconds = 0.05;
  std::vector<SearchProgress> progress;
  timed.Progress = [&](const SearchProgress& p) { progress.push_back(p); };
  const SearchSummary summary =
      SearchMatrix(*read.Value, timed, [](const SearchModel&) { return true; });
  EXPECT_EQ(summary.End, SearchEnd::TimeLimit);
  EXPECT_FALSE(summary.Complete());
  EXPECT_GE(summary.Seconds, 0.2);
  EXPECT_GT(summary.Models, 0U);
  ASSERT_FALSE(progress.empty());
  for (const SearchProgress& p : progress) {
    EXPECT_EQ(p.Open, 20U);
    EXPECT_LE(p.Decided, 20U);
    EXPECT_LE(p.Models, summary.Models);
    EXPECT_LE(p.Examined, summary.Examined);
  }

  for (size_t i = 1; i < progress.size(); ++i) {
    EXPECT_LE(progress[i - 1].Fraction, progress[i].Fraction);
  }

  // With no demand every completion is a model and weighs as much as any other, so the share
  // decided is the share of the completions written: 3^9 of them, ~ fixed.
  const MatrixRead free = ParseMatrix(
      "values = 3\ndesignated = [2]\nmodus_ponens = \"ignore\"\n[connectives]\n"
      "\"->\" = [[\"?\", \"?\", \"?\"], [\"?\", \"?\", \"?\"], [\"?\", \"?\", \"?\"]]\n"
      "\"~\" = [2, 1, 0]\n",
      "free.toml", SearchReadOptions());
  ASSERT_TRUE(free.Value) << free.Error.Message();
  SearchOptions each;
  each.ProgressSeconds = 0;
  std::vector<SearchProgress> shares;
  each.Progress = [&](const SearchProgress& p) { shares.push_back(p); };
  EXPECT_EQ(SearchMatrix(*free.Value, each, [](const SearchModel&) { return true; }).Models,
            19683U);
  ASSERT_FALSE(shares.empty());
  for (const SearchProgress& p : shares) {
    EXPECT_NEAR(p.Fraction, static_cast<double>(p.Models) / 19683, 1e-9);
  }

  uint64_t seen = 0;
  const SearchSummary stopped =
      SearchMatrix(*read.Value, SearchOptions{}, [&](const SearchModel&) { return ++seen < 3; });
  EXPECT_EQ(stopped.End, SearchEnd::Stopped);
  EXPECT_EQ(stopped.Models, 3U);
}

TEST(MatrixSearch, AMatrixWithoutOpenEntriesIsItsOwnOnlyCandidate) {
  const std::string fixed =
      "values = 2\ndesignated = [1]\n[connectives]\n\"->\" = [[1, 1], [0, 1]]\n"
      "[[formula]]\ntext = \"A->A\"\nrequire = \"";
  for (const auto& [demand, models] :
       std::vector<std::pair<std::string, uint64_t>>{{"hold", 1}, {"fail", 0}}) {
    const MatrixRead read = ParseMatrix(fixed + demand + "\"\n", "fixed.toml", SearchReadOptions());
    ASSERT_TRUE(read.Value) << read.Error.Message();
    const Found found = Search(*read.Value, SearchOptions{});
    EXPECT_EQ(found.Summary.Models, models) << demand;
    EXPECT_TRUE(found.Summary.Complete());
    EXPECT_EQ(found.Summary.Examined, 1U);
  }
}

TEST(MatrixSearch, TheDemandedFormulasSizeIsLimitedInAll) {
  std::string file = "values = 3\ndesignated = [2]\n[connectives]\n\"~\" = [\"?\", 1, 0]\n";
  // 3^9 rows and 17 connectives each.
  const std::string text = "~A v ~B v ~C v ~D v ~E v ~F v ~G v ~H v ~I";
  file += "\"v\" = [[0, 1, 2], [1, 1, 2], [2, 2, 2]]\n";
  for (int i = 0; i < 4; ++i) {
    file += "[[formula]]\ntext = \"" + text + "\"\n" + (i == 1 ? "" : "require = \"hold\"\n");
  }
  const MatrixRead read = ParseMatrix(file, "big.toml", SearchReadOptions());
  ASSERT_TRUE(read.Value) << read.Error.Message();
  constexpr uint64_t kSize = uint64_t{19683} * 18;
  EXPECT_EQ(DemandedSize(read.Value->Formulas[0]), kSize);
  const std::optional<DemandedOverflow> over = FirstOverDemandedSize(*read.Value, kSize * 2);
  ASSERT_TRUE(over);
  EXPECT_EQ(over->Formula, 3U);
  EXPECT_EQ(over->Size, kSize * 3);
  EXPECT_EQ(FirstOverDemandedSize(*read.Value, kSize * 3), std::nullopt);
}

}  // namespace
}  // namespace tavrion
