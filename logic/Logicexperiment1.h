// The independence experiments: three-valued interpretations of implication and negation that
// show axioms L9, L10 and L11 independent of the others.
//
//   tavrion::ReportStatus s = tavrion::RunIndependenceExperiment1(1, "/tmp/reports");
//   // writes /tmp/reports/qx_log1.txt, or returns why it could not
//
// Each step writes one report into the given directory (by default the executable's) and
// returns whether the report was written whole. Steps share the process-wide ImpTable and
// NegTable of the formula engine.
#pragma once

#include <string>
#include <string_view>

#include "Formula.h"
#include "Report.h"
#include "Texts.h"

namespace tavrion {

// Independence Experiment 1, step 1, 2 or 3: loads the step's table set and writes qx_logN.txt
// with the truth tables of the connectives, the axioms and the catalogues. Any other step
// number keeps the tables as they stand and writes no header.
ReportStatus RunIndependenceExperiment1(int step, const std::string& directory);
ReportStatus RunIndependenceExperiment1(int step);

// Truth-table listings of one formula over A (1), A and B (2), or A, B and C (3); the
// variables not listed are evaluated as 0. An empty title writes no title line.
void WriteTruthTable1(ReportWriter& report, std::string_view title, std::string_view formula);
void WriteTruthTable2(ReportWriter& report, std::string_view title, std::string_view formula);
void WriteTruthTable3(ReportWriter& report, std::string_view title, std::string_view formula);

// Independence Experiment 2, step 0 to 4: searches the implication and negation variants and
// writes qx_log0N.txt with the variants that the step's filter admits.
ReportStatus RunIndependenceExperiment2(int step, const std::string& directory);
ReportStatus RunIndependenceExperiment2(int step);

// Writes "True: F" or "Not true: F" for the formula F by its validity.
void WriteVerdict(ReportWriter& report, std::string_view formula);

}  // namespace tavrion
