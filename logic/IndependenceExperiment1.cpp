// Independence Experiment 1: for each of L9, L10 and L11 one pair of implication and negation
// tables under which that axiom fails and the others named in the step's header hold. Each
// step loads its pair, then lists the truth tables of the connectives, the axioms and the two
// catalogues under it.
//
// A listing evaluates its formula once for all 27 rows (EvaluateRowsText) and reads the rows it
// lists from that, rather than evaluating once per row: each part of the text is split once per
// listing.
#include <array>

#include "Logicexperiment1.h"

namespace tavrion {

namespace {

constexpr std::array<std::string_view, 3> kHeaders = {
    "Independence of L9 from L1-L8,L10 (L1-L8,L10 - true, L9,L11 - not)\r\n",
    "Independence of L10 from L1-L9,L11 (L1-L9,L11 - true, L10 - not)\r\n",
    "Independence of L11 from L1-L10 (L1-L10 - true, L11 - not)\r\n",
};

struct TableSet {
  const BinaryTable& Imp;
  const UnaryTable& Neg;
};
constexpr std::array<TableSet, 3> kTableSets = {{
    {ImpTable1, NegTable1},
    {ImpTable2, NegTable2},
    {ImpTable3, NegTable3},
}};

// Writes the listing of one formula over the first `variables` of A, B, C: rows with A slowest
// and the last listed variable fastest; unlisted variables are evaluated as 0. The formula is
// evaluated in all 27 rows at once, and the listed rows are read from that.
//
// Records: the title "\r\n %s " (only for a non-empty title); the header "\r\n A  %s \r\n",
// "\r\n A B  %s \r\n" or "\r\n A B C  %s \r\n"; one row " %d  %d\r\n", " %d %d  %d\r\n" or
// " %d %d %d  %d\r\n" per assignment, the listed variables' values and then the formula's.
void WriteTruthTable(ReportWriter& out, std::string_view title, std::string_view formula,
                     int variables) {
  static constexpr std::array<std::string_view, 3> kHeaderStarts = {"\r\n A  ", "\r\n A B  ",
                                                                    "\r\n A B C  "};
  if (!title.empty()) {
    out.Write("\r\n ");
    out.Write(title);
    out.Write(' ');
  }
  out.Write(kHeaderStarts[static_cast<size_t>(variables - 1)]);
  out.Write(formula);
  out.Write(" \r\n");
  const RowValues values = EvaluateRowsText(formula);
  const int b_end = variables >= 2 ? 2 : 0;
  const int c_end = variables >= 3 ? 2 : 0;
  for (int a = 0; a <= 2; ++a) {
    for (int b = 0; b <= b_end; ++b) {
      for (int c = 0; c <= c_end; ++c) {
        const std::array<int, 3> row = {a, b, c};
        for (int v = 0; v < variables; ++v) {
          out.Write(' ');
          out.WriteNumber(row[static_cast<size_t>(v)]);
        }
        out.Write("  ");
        out.WriteNumber(values.At(a, b, c));
        out.Write("\r\n");
      }
    }
  }
}

void WriteCatalogue(ReportWriter& out, std::string_view heading, auto const& formulas) {
  out.Write(heading);
  for (const std::string_view formula : formulas) {
    WriteTruthTable(out, {}, formula, 2);
  }
}

}  // namespace

void WriteTruthTable1(ReportWriter& report, std::string_view title, std::string_view formula) {
  WriteTruthTable(report, title, formula, 1);
}

void WriteTruthTable2(ReportWriter& report, std::string_view title, std::string_view formula) {
  WriteTruthTable(report, title, formula, 2);
}

void WriteTruthTable3(ReportWriter& report, std::string_view title, std::string_view formula) {
  WriteTruthTable(report, title, formula, 3);
}

ReportStatus RunIndependenceExperiment1(int step, const std::string& directory) {
  ReportWriter report(ReportPath(directory, "qx_log%d.txt", step));
  if (report.Failed()) {
    return report.Commit();
  }
  if (step >= 1 && step <= 3) {
    const TableSet& set = kTableSets[static_cast<size_t>(step - 1)];
    ImpTable = set.Imp;
    NegTable = set.Neg;
    report.Write(kHeaders[static_cast<size_t>(step - 1)]);
  }
  for (const Listing& listing : kConnectiveAndAxiomListings) {
    WriteTruthTable(report, listing.Title, listing.Formula, listing.Variables);
  }
  WriteCatalogue(report, kConstructiveHeading, ConstructiveFormulas);
  WriteCatalogue(report, kClassicalHeading, ClassicalFormulas);
  return report.Commit();
}

ReportStatus RunIndependenceExperiment1(int step) {
  return RunIndependenceExperiment1(step, ReportDirectory());
}

}  // namespace tavrion
