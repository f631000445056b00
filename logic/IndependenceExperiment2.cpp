// Independence Experiment 2: a search over variants of the implication and negation tables.
//
// Three implication entries are varied, (1,0) over 0..2 outermost, then (2,0) and (2,1) over
// 0..1; the other six entries stay 2 as every earlier table left them. A variant is admitted
// when L2, L3 and L8 are valid under it (they contain no negation, so the negation table plays
// no part). Under each admitted variant all 27 negation tables are tried; L9, L10 and L11 are
// evaluated for each, and the step's filter decides which variants are reported together with
// the validity of every catalogue formula. Variant numbers run on across the whole step.
//
// The nested loops of the search are laid out as two constant lists of variants in search
// order, so that the step reads as: for each implication variant, store it and test it; for
// each negation variant, store it, test it and report it. Every test is a fresh evaluation of
// the axiom's or formula's text under the tables just stored; nothing is kept from one test to
// the next.
#include <array>
#include <cstddef>

#include "Logicexperiment1.h"

namespace tavrion {

namespace {

// The positions (3x + y) of the implication entries the search varies: (1,0), (2,0), (2,1).
constexpr std::array<size_t, 3> kVariedImpEntries = {3, 6, 7};

// The values of the three varied implication entries, in the order of kVariedImpEntries.
using ImpVariant = std::array<int, 3>;

// The twelve implication variants in search order: (1,0) over 0..2 outermost, then (2,0) over
// 0..1, then (2,1) over 0..1 innermost.
constexpr std::array<ImpVariant, 12> kImpVariants = [] {
  std::array<ImpVariant, 12> variants{};
  size_t next = 0;
  for (int imp10 = 0; imp10 <= 2; ++imp10) {
    for (int imp20 = 0; imp20 <= 1; ++imp20) {
      for (int imp21 = 0; imp21 <= 1; ++imp21) {
        variants[next++] = {imp10, imp20, imp21};
      }
    }
  }
  return variants;
}();

// The 27 negation tables in search order, the entry for 0 outermost and for 2 innermost.
constexpr std::array<UnaryTable, 27> kNegVariants = [] {
  std::array<UnaryTable, 27> variants{};
  size_t next = 0;
  for (int neg0 = 0; neg0 <= 2; ++neg0) {
    for (int neg1 = 0; neg1 <= 2; ++neg1) {
      for (int neg2 = 0; neg2 <= 2; ++neg2) {
        variants[next++] = {neg0, neg1, neg2};
      }
    }
  }
  return variants;
}();

constexpr std::string_view kSeparator = "\r\n------------------------------------------------\r\n";
constexpr std::string_view kEnd = "\r\n----------------------The End.---------------------\r\n";

// The validity of the three axioms that involve negation, under one negation variant.
struct NegationAxioms {
  bool L9 = false;
  bool L10 = false;
  bool L11 = false;
};

// The step counters: admitted implication variants and reported negation variants, both
// numbered from 1 across the whole step.
struct VariantNumbers {
  int Implication = 0;
  int Negation = 0;
};

// Whether a negation variant is reported by the step's filter.
bool IsReported(int step, const NegationAxioms& axioms) {
  switch (step) {
    case 1:
      return !axioms.L9 && axioms.L10;
    case 2:
      return axioms.L9 && !axioms.L10 && axioms.L11;
    case 3:
      return axioms.L9 && axioms.L10 && !axioms.L11;
    case 4:
      return axioms.L9 && !axioms.L10;
    default:
      return true;  // step 0, and any other number, reports every variant
  }
}

// Stores the implication variant into ImpTable and tests L2, then L3, then L8 under it; the
// first that is not valid rejects the variant and the later ones are not evaluated.
bool AdmitsImplicationVariant(const ImpVariant& variant) {
  for (size_t k = 0; k < kVariedImpEntries.size(); ++k) {
    ImpTable[kVariedImpEntries[k]] = variant[k];
  }
  return IsValidText(Axiom(2)) && IsValidText(Axiom(3)) && IsValidText(Axiom(8));
}

// The separator, "Implication variant #%d:\r\n", the nine entries of ImpTable, each " %d",
// and the admission note.
void WriteImplicationVariant(ReportWriter& out, int number) {
  out.Write(kSeparator);
  out.Write("Implication variant #");
  out.WriteNumber(number);
  out.Write(":\r\n");
  for (const int entry : ImpTable) {
    out.Write(' ');
    out.WriteNumber(entry);
  }
  out.Write(" L1-L8 true. ");
}

// Stores the negation variant into NegTable and tests L9, L10 and L11 under it, all three.
NegationAxioms TestNegationVariant(const UnaryTable& variant) {
  NegTable = variant;
  return {IsValidText(Axiom(9)), IsValidText(Axiom(10)), IsValidText(Axiom(11))};
}

void WriteVerdicts(ReportWriter& out, std::string_view heading, auto const& formulas) {
  out.Write(heading);
  for (const std::string_view formula : formulas) {
    WriteVerdict(out, formula);
  }
}

// "\r\n Variant #%d. Negation:", the entries of NegTable, each " %d", the three axiom results
// and the verdicts on both catalogues under the tables in force.
void WriteNegationVariant(ReportWriter& out, int number, const NegationAxioms& axioms) {
  out.Write("\r\n Variant #");
  out.WriteNumber(number);
  out.Write(". Negation:");
  for (const int entry : NegTable) {
    out.Write(' ');
    out.WriteNumber(entry);
  }
  out.Write(axioms.L9 ? " L9 true." : " L9 not true.");
  out.Write(axioms.L10 ? " L10 true." : " L10 not true.");
  out.Write(axioms.L11 ? " L11 true." : " L11 not true.");
  WriteVerdicts(out, kConstructiveHeading, ConstructiveFormulas);
  WriteVerdicts(out, kClassicalHeading, ClassicalFormulas);
}

// Tries every negation variant under the implication variant in force and reports those that
// the step's filter admits.
void SearchNegationVariants(ReportWriter& out, int step, VariantNumbers& numbers) {
  for (const UnaryTable& variant : kNegVariants) {
    const NegationAxioms axioms = TestNegationVariant(variant);
    if (IsReported(step, axioms)) {
      WriteNegationVariant(out, ++numbers.Negation, axioms);
    }
  }
}

}  // namespace

// "True: %s\r\n" or "Not true: %s\r\n" with the formula, by its validity.
void WriteVerdict(ReportWriter& out, std::string_view formula) {
  out.Write(IsValidText(formula) ? "True: " : "Not true: ");
  out.Write(formula);
  out.Write("\r\n");
}

ReportStatus RunIndependenceExperiment2(int step, const std::string& directory) {
  ReportWriter report(ReportPath(directory, "qx_log0%d.txt", step));
  if (report.Failed()) {
    return report.Commit();
  }
  VariantNumbers numbers;
  for (const ImpVariant& variant : kImpVariants) {
    if (AdmitsImplicationVariant(variant)) {
      WriteImplicationVariant(report, ++numbers.Implication);
      SearchNegationVariants(report, step, numbers);
    }
  }
  report.Write(kEnd);
  return report.Commit();
}

ReportStatus RunIndependenceExperiment2(int step) {
  return RunIndependenceExperiment2(step, ReportDirectory());
}

}  // namespace tavrion
