// Independence Experiment 1: for each of L9, L10 and L11 one pair of implication and negation
// tables under which that axiom fails and the others named in the step's header hold. Each
// step loads its pair, then lists the truth tables of the connectives, the axioms and the two
// catalogues under it.
#include <array>
#include <cassert>
#include <initializer_list>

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

// The rows of one listing as the row records " %d  %d\r\n", " %d %d  %d\r\n" and
// " %d %d %d  %d\r\n" write them, put together in one buffer: every value is a single digit.
class ListingRows {
 public:
  // One row: each listed variable's value after a space, then two spaces and the formula's.
  void Row(std::initializer_list<int> variables, int value) {
    for (const int variable : variables) {
      Put(' ');
      Put(Digit(variable));
    }
    Put(' ');
    Put(' ');
    Put(Digit(value));
    Put('\r');
    Put('\n');
  }
  std::string_view Bytes() const { return {bytes_.data(), size_}; }

 private:
  static char Digit(int value) {
    assert(value >= 0 && value <= 2);
    return static_cast<char>('0' + value);
  }
  void Put(char byte) {
    assert(size_ < bytes_.size());
    bytes_[size_++] = byte;
  }

  // 27 rows of three variables: " a b c  v" and CR LF.
  std::array<char, RowValues::kRows * 11> bytes_{};
  size_t size_ = 0;
};

// Writes the listing of one formula over the first `variables` of A, B, C: rows with A slowest
// and the last listed variable fastest; unlisted variables are evaluated as 0. The formula is
// evaluated in all 27 rows at once, and the listed rows are read from that.
void WriteTruthTable(ReportWriter& report, std::string_view title, std::string_view formula,
                     int variables) {
  static constexpr std::array<std::string_view, 3> kHeaderFormats = {
      "\r\n A  %s \r\n", "\r\n A B  %s \r\n", "\r\n A B C  %s \r\n"};
  if (!title.empty()) {
    report.Print("\r\n %s ", {title});
  }
  report.Print(kHeaderFormats[static_cast<size_t>(variables - 1)], {formula});
  const RowValues values = EvaluateRowsText(formula);
  const int b_end = variables >= 2 ? 2 : 0;
  const int c_end = variables >= 3 ? 2 : 0;
  ListingRows rows;
  for (int a = 0; a <= 2; ++a) {
    for (int b = 0; b <= b_end; ++b) {
      for (int c = 0; c <= c_end; ++c) {
        const int value = values.At(a, b, c);
        switch (variables) {
          case 1:
            rows.Row({a}, value);
            break;
          case 2:
            rows.Row({a, b}, value);
            break;
          default:
            rows.Row({a, b, c}, value);
            break;
        }
      }
    }
  }
  report.Write(rows.Bytes());
}

void WriteCatalogue(ReportWriter& report, std::string_view heading, auto const& formulas) {
  report.Write(heading);
  for (const std::string_view formula : formulas) {
    WriteTruthTable2(report, {}, formula);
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
