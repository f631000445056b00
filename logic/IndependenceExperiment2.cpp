// Independence Experiment 2: a search over variants of the implication and negation tables.
//
// Three implication entries are varied, (1,0) over 0..2 outermost, then (2,0) and (2,1) over
// 0..1; the other six entries stay 2 as every earlier table left them. A variant is admitted
// when L2, L3 and L8 are valid under it (they contain no negation, so the negation table plays
// no part). Under each admitted variant all 27 negation tables are tried; L9, L10 and L11 are
// evaluated for each, and the step's filter decides which variants are reported together with
// the validity of every catalogue formula. Variant numbers run on across the whole step.
#include <array>

#include "Logicexperiment1.h"

namespace tavrion {

namespace {

// Whether a negation variant is reported, given the validity of L9, L10 and L11.
bool IsReported(int step, bool l9, bool l10, bool l11) {
  switch (step) {
    case 1:
      return !l9 && l10;
    case 2:
      return l9 && !l10 && l11;
    case 3:
      return l9 && l10 && !l11;
    case 4:
      return l9 && !l10;
    default:
      return true;  // step 0, and any other number, reports every variant
  }
}

std::string_view Result(bool valid, std::string_view when_true, std::string_view when_not) {
  return valid ? when_true : when_not;
}

void WriteVerdicts(ReportWriter& report, std::string_view heading, auto const& formulas) {
  report.Write(heading);
  for (const std::string_view formula : formulas) {
    WriteVerdict(report, formula);
  }
}

}  // namespace

void WriteVerdict(ReportWriter& report, std::string_view formula) {
  report.Print(IsValidText(formula) ? "True: %s\r\n" : "Not true: %s\r\n", {formula});
}

ReportStatus RunIndependenceExperiment2(int step, const std::string& directory) {
  ReportWriter report(ReportPath(directory, "qx_log0%d.txt", step));
  if (report.Failed()) {
    return report.Commit();
  }
  int implication_number = 0;
  int negation_number = 0;
  for (int imp10 = 0; imp10 <= 2; ++imp10) {
    for (int imp20 = 0; imp20 <= 1; ++imp20) {
      for (int imp21 = 0; imp21 <= 1; ++imp21) {
        ImpTable[3] = imp10;
        ImpTable[6] = imp20;
        ImpTable[7] = imp21;
        if (!IsValidText(Axiom(2)) || !IsValidText(Axiom(3)) || !IsValidText(Axiom(8))) {
          continue;
        }
        report.Write("\r\n------------------------------------------------\r\n");
        report.Print("Implication variant #%d:\r\n", {++implication_number});
        for (const int entry : ImpTable) {
          report.Print(" %d", {entry});
        }
        report.Write(" L1-L8 true. ");
        for (int neg0 = 0; neg0 <= 2; ++neg0) {
          for (int neg1 = 0; neg1 <= 2; ++neg1) {
            for (int neg2 = 0; neg2 <= 2; ++neg2) {
              NegTable = {neg0, neg1, neg2};
              const bool l9 = IsValidText(Axiom(9));
              const bool l10 = IsValidText(Axiom(10));
              const bool l11 = IsValidText(Axiom(11));
              if (!IsReported(step, l9, l10, l11)) {
                continue;
              }
              report.Print("\r\n Variant #%d. Negation:", {++negation_number});
              for (const int entry : NegTable) {
                report.Print(" %d", {entry});
              }
              report.Write(Result(l9, " L9 true.", " L9 not true."));
              report.Write(Result(l10, " L10 true.", " L10 not true."));
              report.Write(Result(l11, " L11 true.", " L11 not true."));
              WriteVerdicts(report, ConstructiveHeading, ConstructiveFormulas);
              WriteVerdicts(report, ClassicalHeading, ClassicalFormulas);
            }
          }
        }
      }
    }
  }
  report.Write("\r\n----------------------The End.---------------------\r\n");
  return report.Commit();
}

ReportStatus RunIndependenceExperiment2(int step) {
  return RunIndependenceExperiment2(step, ReportDirectory());
}

}  // namespace tavrion
