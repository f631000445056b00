#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClauseList.h"
#include "ClauseSupport.h"
#include "TestSupport.h"

namespace tavrion {
namespace {

using test_support::ClauseText;
using test_support::ListOf;
using test_support::ParseClause;
using test_support::ReadFile;
using test_support::TempDir;
using test_support::Values;

using Ints = std::vector<int>;

TEST(SortedLists, IntersectSortedKeepsTheCommonValuesAscending) {
  struct Case {
    Ints first;
    Ints second;
    Ints common;
  };
  const Case cases[] = {
      {{1, 2, 3}, {2, 3, 4}, {2, 3}},
      {{}, {1, 2}, {}},
      {{1, 2}, {}, {}},
      {{5}, {1, 2, 3}, {}},
      {{1, 2, 3}, {5}, {}},
      {{1, 9}, {1}, {1}},  // the second list runs out before 9 is looked at
      {{2, 2}, {2}, {2}},  // each value of the second list matches once
      {{2}, {2, 2}, {2}},
      {{-3, -1, 2}, {-2, -1, 2}, {-1, 2}},
      {{1, 3, 5, 7, 9, 11, 13, 15}, {2, 3, 4, 5, 6, 7, 13, 14, 15}, {3, 5, 7, 13, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.first) + " and " + ::testing::PrintToString(c.second));
    const LiteralList first = ListOf(c.first);
    const LiteralList second = ListOf(c.second);
    EXPECT_EQ(Values(IntersectSorted(first, second)), c.common);
    EXPECT_EQ(Values(first), c.first);
    EXPECT_EQ(Values(second), c.second);
  }
}

TEST(SortedLists, MergeSortedUnitesAscendingAndDropsTheExcludedValue) {
  struct Case {
    bool exclude;
    Ints first;
    Ints second;
    int excluded;
    Ints merged;
  };
  const Case cases[] = {
      {false, {1, 3}, {2, 3, 4}, 0, {1, 2, 3, 4}},
      {true, {1, 3}, {2, 3, 4}, 3, {1, 2, 4}},
      {false, {1, 3}, {2, 3, 4}, 3, {1, 2, 3, 4}},  // the value counts only with exclude
      {true, {1, 3}, {2, 3, 4}, 7, {1, 2, 3, 4}},
      {false, {1, 1}, {1}, 0, {1, 1}},  // only equal heads collapse
      {true, {1, 1}, {1}, 1, {}},
      {false, {}, {2, 5}, 0, {2, 5}},
      {false, {2, 5}, {}, 0, {2, 5}},
      {true, {}, {}, 0, {}},
      {true, {4}, {1, 2, 3}, 1, {2, 3, 4}},  // excluded from the rest of a list too
      {false, {1, 3, 5, 7, 9}, {2, 4, 6, 8, 10, 12}, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.first) + " and " + ::testing::PrintToString(c.second) +
                 (c.exclude ? " without " + std::to_string(c.excluded) : ""));
    const LiteralList first = ListOf(c.first);
    const LiteralList second = ListOf(c.second);
    EXPECT_EQ(Values(MergeSorted(c.exclude, first, second, c.excluded)), c.merged);
    EXPECT_EQ(Values(first), c.first);
    EXPECT_EQ(Values(second), c.second);
  }
}

// The clauses of a set, as the report writes them.
std::vector<std::string> Texts(const MyClauseList& set) {
  std::vector<std::string> texts;
  for (const MyClause& clause : set.Clauses()) {
    texts.push_back(ClauseText(clause));
  }
  return texts;
}

// Adds each clause in turn and returns what Add said to each.
Ints AddAll(MyClauseList& set, const std::vector<std::string>& clauses) {
  Ints results;
  for (const std::string& clause : clauses) {
    results.push_back(static_cast<int>(set.Add(ParseClause(clause))));
  }
  return results;
}

TEST(MyClauseList, AddRefusesDuplicatesAndIndexesUnitsInOrderOfAcceptance) {
  struct Case {
    std::vector<std::string> added;
    Ints results;
    std::vector<std::string> kept;
    Ints negative_units;
    Ints positive_units;
  };
  const Case cases[] = {
      {{"~1v2", "~3", "~1v2"}, {1, 1, 0}, {"~1v2", "~3"}, {3}, {}},
      {{"~1", "~1"}, {1, 0}, {"~1"}, {1}, {}},
      {{"~1", "1"}, {1, 2}, {"~1", "1"}, {1}, {1}},
      {{"1", "~1"}, {1, 2}, {"1", "~1"}, {1}, {1}},
      {{"1", "~1", "1", "~1"}, {1, 2, 0, 0}, {"1", "~1"}, {1}, {1}},
      {{"empty"}, {2}, {"empty"}, {}, {}},
      {{"empty", "empty", "2"}, {2, 0, 1}, {"empty", "2"}, {}, {2}},
      {{"~4", "3", "~1", "2", "~3"},
       {1, 1, 1, 1, 2},
       {"~4", "3", "~1", "2", "~3"},
       {4, 1, 3},
       {3, 2}},
      {{"1v2", "~1v~2", "~1v2"}, {1, 1, 1}, {"1v2", "~1v~2", "~1v2"}, {}, {}},
      {{"2v1", "1v2"}, {1, 0}, {"1v2"}, {}, {}},
      {{"~9", "8", "~7", "6", "~5", "4", "~3", "2", "~1", "10", "~11", "12", "~13", "14", "~15",
        "16", "16"},
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},
       {"~9", "8", "~7", "6", "~5", "4", "~3", "2", "~1", "10", "~11", "12", "~13", "14", "~15",
        "16"},
       {9, 7, 5, 3, 1, 11, 13, 15},
       {8, 6, 4, 2, 10, 12, 14, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.added));
    MyClauseList set;
    EXPECT_EQ(AddAll(set, c.added), c.results);
    EXPECT_EQ(Texts(set), c.kept);
    EXPECT_EQ(Values(set.NegativeUnits()), c.negative_units);
    EXPECT_EQ(Values(set.PositiveUnits()), c.positive_units);
  }
}

TEST(MyClauseList, ResolveSaturatesUntilAContradictionOrNothingNew) {
  struct Case {
    std::vector<std::string> added;
    Ints results;
    bool contradiction;
    std::vector<std::string> appended;
  };
  const Case cases[] = {
      {{}, {}, false, {}},
      {{"1"}, {1}, false, {}},
      {{"empty"}, {2}, false, {}},
      {{"empty", "1"}, {2, 1}, false, {}},  // a contradiction found by Add is not remembered
      {{"~1", "1"}, {1, 2}, true, {"empty"}},
      {{"1v2", "~1v~2"}, {1, 1}, false, {}},  // clashing in two variables gives nothing
      {{"1v2v3v4", "~1v2v3"}, {1, 1}, false, {"2v3v4"}},
      {{"~1v2", "1v2", "~2"}, {1, 1, 1}, true, {"2"}},
      {{"~2v~4v1v3", "~4v1v2v3", "~2v~3", "~3v4"},
       {1, 1, 1, 1},
       false,
       {"~4v1v3", "~2v~4v1", "~2v~3v1"}},
      {{"1", "~2v1", "~1"}, {1, 1, 2}, true, {"empty"}},
      {{"~2v~3v4", "~2v3", "2", "~4"}, {1, 1, 1, 1}, true, {"~2v4", "~3v4", "3", "~2v~3", "4"}},
      {{"~2v4", "~3v4", "2v3", "~4"}, {1, 1, 1, 1}, true, {"3v4", "2v4", "~2", "~3", "4"}},
      {{"1v2v3", "~2v1v3", "~1v3", "~3"},
       {1, 1, 1, 1},
       true,
       {"1v3", "2v3", "~2v3", "1v2", "~2v1", "~1", "3"}},
      {{"~1v~2", "~1v2", "~2v1", "1v2"}, {1, 1, 1, 1}, true, {"~1", "~2", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.added));
    MyClauseList set;
    ASSERT_EQ(AddAll(set, c.added), c.results);
    const std::vector<std::string> before = Texts(set);
    EXPECT_EQ(set.Resolve(), c.contradiction);
    std::vector<std::string> expected = before;
    expected.insert(expected.end(), c.appended.begin(), c.appended.end());
    EXPECT_EQ(Texts(set), expected);
  }
}

TEST(MyClauseList, PrintWritesTheTitleEveryClauseAndTheClosingLine) {
  struct Case {
    std::vector<std::string> added;
    const char* title;
    const char* bytes;
  };
  const Case cases[] = {
      {{}, "T", "\r\n T \r\n Empty list."},
      {{"empty"}, "T", "\r\n T \r\n Clause: empty\r\n End of list."},
      {{"~1v~2", "2v1", "~3"},
       "\r\n Clause List:",
       "\r\n \r\n Clause List: \r\n Clause: ~1v~2\r\n Clause: 1v2\r\n Clause: ~3\r\n End of "
       "list."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    MyClauseList set;
    (void)AddAll(set, c.added);
    TempDir dir;
    const std::string path = dir.File("set.txt");
    ReportWriter report(path);
    set.Print(report, c.title);
    ASSERT_TRUE(report.Commit().Ok());
    EXPECT_EQ(ReadFile(path), c.bytes);
  }
}

}  // namespace
}  // namespace tavrion
