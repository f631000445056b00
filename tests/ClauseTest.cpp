#include <gtest/gtest.h>

#include <climits>
#include <string>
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

}  // namespace
}  // namespace tavrion
