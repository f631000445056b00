#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Clause.h"
#include "ClauseSupport.h"
#include "TestSupport.h"

namespace tavrion {
namespace {

using test_support::ListOf;
using test_support::ReadFile;
using test_support::TempDir;
using test_support::Values;

TEST(LiteralList, KeepsOrderAndFindsValuesPastItsInlineCapacity) {
  LiteralList list;
  std::vector<int> appended;
  for (int value = 10; value >= 1; --value) {
    list.Append(value * 3);
    appended.push_back(value * 3);
    ASSERT_EQ(Values(list), appended) << "after " << appended.size() << " values";
  }
  EXPECT_EQ(list.IndexOf(30), 0);
  EXPECT_EQ(list.IndexOf(18), 4);  // the first value past the inline ones
  EXPECT_EQ(list.IndexOf(3), 9);
  EXPECT_EQ(list.IndexOf(4), -1);

  LiteralList copy = list;
  EXPECT_TRUE(copy == list);
  copy.Sort();
  EXPECT_EQ(Values(copy), (std::vector<int>{3, 6, 9, 12, 15, 18, 21, 24, 27, 30}));
  EXPECT_FALSE(copy == list);
  EXPECT_EQ(copy.IndexOf(30), 9);
}

// A list keeps an ascending set of numbers below 32 as its mask and any other items as items;
// whichever form it takes, it must read, search, compare, copy, move and sort like the plain
// sequence it was given.
TEST(LiteralList, BehavesAsItsSequenceInEitherForm) {
  const std::vector<std::vector<int>> sequences = {
      {},
      {0},
      {31},
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},  // a small set past the inline room of a list of items
      {0, 5, 31},
      {5, 3},   // out of order
      {2, 2},   // repeated
      {1, 32},  // a number from 32 up
      {-1, 4},  // a negative number
      {33, 1},  // the same bit as 1, modulo 32
      {3, 1, 4, 1, 5, 9, 2, 6, 5, 3},
      {40, 41, 42, 43, 44, 45, 46, 47, 48},
      {INT_MIN, 0, INT_MAX},
  };
  for (const std::vector<int>& sequence : sequences) {
    SCOPED_TRACE(::testing::PrintToString(sequence));
    const LiteralList list = ListOf(sequence);
    EXPECT_EQ(Values(list), sequence);
    EXPECT_EQ(list.Count(), sequence.size());
    EXPECT_EQ(list.Empty(), sequence.empty());
    uint32_t bits = 0;
    for (size_t k = 0; k < sequence.size(); ++k) {
      EXPECT_EQ(list[k], sequence[k]);
      EXPECT_EQ(list.IndexOf(sequence[k]),
                std::find(sequence.begin(), sequence.end(), sequence[k]) - sequence.begin());
      bits |= uint32_t{1} << (static_cast<uint32_t>(sequence[k]) % 32);
    }
    EXPECT_EQ(list.IndexOf(77), -1);
    EXPECT_EQ(list.Bits(), bits);
    const bool small_set =
        std::all_of(sequence.begin(), sequence.end(), [](int v) { return v >= 0 && v < 32; }) &&
        std::adjacent_find(sequence.begin(), sequence.end(), std::greater_equal<>()) ==
            sequence.end();
    EXPECT_EQ(list.IsSmallSet(), small_set);

    LiteralList copy = list;
    EXPECT_TRUE(copy == list);
    LiteralList moved = std::move(copy);
    EXPECT_TRUE(moved == list);
    LiteralList assigned;
    assigned.Append(9);
    assigned = moved;
    EXPECT_TRUE(assigned == list);

    std::vector<int> sorted = sequence;
    std::sort(sorted.begin(), sorted.end());
    moved.Sort();
    EXPECT_EQ(Values(moved), sorted);
    EXPECT_TRUE(moved == ListOf(sorted));
    EXPECT_EQ(moved == list, sorted == sequence);
  }
}

TEST(MyClause, SignConstructorKeepsOnlyTheSignOfEachVariable) {
  struct Case {
    std::array<int, 4> signs;
    std::vector<int> negatives;
    std::vector<int> positives;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, {}, {}},
      {{1, -2, 3, -4}, {2, 4}, {1, 3}},
      {{4, 3, 2, 1}, {}, {1, 2, 3, 4}},
      {{-1, -1, -1, -1}, {1, 2, 3, 4}, {}},
      {{-3, 0, 0, 0}, {1}, {}},
      {{0, 0, 0, 7}, {}, {4}},
      {{INT_MIN, 0, INT_MAX, 0}, {1}, {3}},
  };
  for (const Case& c : cases) {
    const auto& s = c.signs;
    SCOPED_TRACE(::testing::Message() << s[0] << ", " << s[1] << ", " << s[2] << ", " << s[3]);
    const MyClause clause(s[0], s[1], s[2], s[3]);
    EXPECT_EQ(Values(clause.Negatives()), c.negatives);
    EXPECT_EQ(Values(clause.Positives()), c.positives);
    EXPECT_EQ(clause.IsEmpty(), c.negatives.empty() && c.positives.empty());
  }
}

TEST(MyClause, ListConstructorSortsBothListsAscending) {
  struct Case {
    std::vector<int> negatives;
    std::vector<int> positives;
    std::vector<int> sorted_negatives;
    std::vector<int> sorted_positives;
  };
  const Case cases[] = {
      {{3, 1}, {4, 2}, {1, 3}, {2, 4}},
      {{}, {}, {}, {}},
      {{}, {5}, {}, {5}},
      {{6, 5, 4, 3, 2, 1}, {}, {1, 2, 3, 4, 5, 6}, {}},
      {{7, 6, 5, 4, 3, 2, 1}, {100, 8}, {1, 2, 3, 4, 5, 6, 7}, {8, 100}},
      {{9, 2, 7, 5, 11, 1, 8},
       {12, 10, 3, 40, 20, 30, 13, 14},
       {1, 2, 5, 7, 8, 9, 11},
       {3, 10, 12, 13, 14, 20, 30, 40}},
      {{1000000, 2, 300}, {}, {2, 300, 1000000}, {}},
      {{2, 1, 2}, {}, {1, 2, 2}, {}},  // a repeated variable is kept, only sorted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.negatives) + " " +
                 ::testing::PrintToString(c.positives));
    const MyClause clause(ListOf(c.negatives), ListOf(c.positives));
    EXPECT_EQ(Values(clause.Negatives()), c.sorted_negatives);
    EXPECT_EQ(Values(clause.Positives()), c.sorted_positives);
  }
}

MyClause Lists(const std::vector<int>& negatives, const std::vector<int>& positives) {
  return MyClause(ListOf(negatives), ListOf(positives));
}

TEST(MyClause, EqualsComparesTheSetsOfLiteralsInBothDirections) {
  struct Case {
    const char* name;
    MyClause left;
    MyClause right;
    bool equal;
  };
  const Case cases[] = {
      {"only the signs count", MyClause(1, 2, 3, 4), MyClause(4, 3, 2, 1), true},
      {"lists and signs", Lists({3, 1}, {4, 2}), MyClause(-1, 2, -3, 4), true},
      {"both empty", MyClause(0, 0, 0, 0), Lists({}, {}), true},
      {"~1 and 1", MyClause(-1, 0, 0, 0), MyClause(1, 0, 0, 0), false},
      {"one variable different", MyClause(-1, 2, 0, 0), MyClause(-1, 0, 3, 0), false},
      {"one positive different", Lists({1}, {2, 3}), Lists({1}, {2, 4}), false},
      {"signs swapped", MyClause(-1, 2, 0, 0), MyClause(1, -2, 0, 0), false},
      {"empty and a unit", MyClause(0, 0, 0, 0), MyClause(0, 0, 0, 1), false},
      {"a literal more", MyClause(-1, 2, 0, 0), MyClause(-1, 2, 3, 0), false},
      {"long lists in any order", Lists({9, 2, 7, 5, 11, 1, 8}, {3}),
       Lists({1, 2, 5, 7, 8, 9, 11}, {3}), true},
      {"long lists, last entries differ", Lists({1, 2, 3, 4, 5, 6, 7}, {}),
       Lists({1, 2, 3, 4, 5, 6, 8}, {}), false},
      {"long list and its prefix", Lists({1, 2, 3, 4, 5, 6, 7}, {}), Lists({1, 2, 3, 4, 5, 6}, {}),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.left.Equals(c.right), c.equal);
    EXPECT_EQ(c.right.Equals(c.left), c.equal);
    EXPECT_TRUE(c.left.Equals(c.left));
  }
}

TEST(MyClause, PrintWritesTheLabelAndTheLiteralsNegatedFirst) {
  struct Case {
    MyClause clause;
    const char* label;
    const char* bytes;
  };
  const Case cases[] = {
      {Lists({1, 3}, {2}), "Clause:", "\r\n Clause: ~1v~3v2"},
      {Lists({2, 4}, {1, 3}), "Clause:", "\r\n Clause: ~2v~4v1v3"},
      {MyClause(1, -2, 3, -4), "Clause:", "\r\n Clause: ~2v~4v1v3"},
      {Lists({}, {4}), "Clause:", "\r\n Clause: 4"},
      {Lists({}, {1, 2}), "Clause:", "\r\n Clause: 1v2"},
      {Lists({2}, {}), "Clause:", "\r\n Clause: ~2"},
      {MyClause(0, 0, 0, 0), "Clause:", "\r\n Clause: empty"},
      {Lists({12, 1, 10, 2, 11, 3, 9}, {8, 4}),
       "Clause:", "\r\n Clause: ~1v~2v~3v~9v~10v~11v~12v4v8"},
      {Lists({3}, {1}), "Other label", "\r\n Other label ~3v1"},
      {Lists({}, {1}), "", "\r\n  1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    TempDir dir;
    const std::string path = dir.File("clause.txt");
    ReportWriter report(path);
    c.clause.Print(report, c.label);
    ASSERT_TRUE(report.Commit().Ok());
    EXPECT_EQ(ReadFile(path), c.bytes);
  }
}

// A clause whose text is longer than any buffer a writer might use on the way, with a label as
// long: every literal and every byte arrives, in order.
TEST(MyClause, PrintWritesALongClauseWhole) {
  std::vector<int> negatives;
  std::vector<int> positives;
  std::string literals;
  for (int k = 0; k < 200; ++k) {
    negatives.push_back(INT_MIN + k);
    literals += (literals.empty() ? "~" : "v~") + std::to_string(INT_MIN + k);
  }
  for (int k = 0; k < 200; ++k) {
    positives.push_back(1'000'000'000 + k);
    literals += "v" + std::to_string(1'000'000'000 + k);
  }
  const std::string label(300, 'L');
  TempDir dir;
  const std::string path = dir.File("clause.txt");
  ReportWriter report(path);
  Lists(negatives, positives).Print(report, label);
  ASSERT_TRUE(report.Commit().Ok());
  EXPECT_EQ(ReadFile(path), "\r\n " + label + " " + literals);
}

}  // namespace
}  // namespace tavrion
