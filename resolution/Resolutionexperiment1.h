// Resolution: clauses, clause sets saturated by resolution, and the Resolution Experiment.
//
//   tavrion::MyClauseList set;
//   set.Add(tavrion::MyClause(-1, 1, 0, 0));  // ~A v B
//   set.Add(tavrion::MyClause(1, 0, 0, 0));   // A
//   set.Add(tavrion::MyClause(0, -1, 0, 0));  // ~B
//   bool refuted = set.Resolve();             // true
#pragma once

#include <string>

#include "Clause.h"
#include "ClauseList.h"
#include "LiteralList.h"
#include "Report.h"

namespace tavrion {

// Runs the ten fixed clause sets and the enumeration of every ordered choice of four
// two-literal clauses over A, B and C, writing qx_resol_1.txt into the directory (by default
// the executable's): the headers of the fixed sets, then each refuted choice with its clauses.
ReportStatus RunResolutionExperiment(const std::string& directory);
ReportStatus RunResolutionExperiment();

}  // namespace tavrion
