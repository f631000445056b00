// Building and writing clauses.
//
// A clause from four signs marks the variables 1 to 4 in two bit masks, one for each sign, and
// reads each list off its mask, ascending without a sort; a clause from two lists sorts them,
// which costs only a check for the resolvents, whose lists are merged in order. A clause is written
// literal by literal, the negated ones first, joined by "v".
#include "Clause.h"

namespace tavrion {

MyClause::MyClause(LiteralList negatives, LiteralList positives)
    : negatives_(std::move(negatives)), positives_(std::move(positives)) {
  negatives_.Sort();
  positives_.Sort();
}

void MyClause::Print(ReportWriter& report, std::string_view label) const {
  report.Print("\r\n %s ", {label});
  bool first = true;
  for (const int variable : negatives_) {
    if (!first) {
      report.Write("v");
    }
    report.Print("~%d", {variable});
    first = false;
  }
  for (const int variable : positives_) {
    if (!first) {
      report.Write("v");
    }
    report.Print("%d", {variable});
    first = false;
  }
  if (first) {
    report.Write("empty");
  }
}

}  // namespace tavrion
