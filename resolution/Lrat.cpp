#include "Lrat.h"

namespace tavrion {

namespace {

void AppendStep(std::string& out, const RefutationStep& step) {
  if (step.IsInput()) {
    return;
  }
  out += std::to_string(step.Id);
  for (const int literal : step.Literals) {
    out += ' ';
    out += std::to_string(literal);
  }
  out += " 0 ";
  out += std::to_string(step.Left);
  out += ' ';
  out += std::to_string(step.Right);
  out += " 0\n";
}

}  // namespace

void AppendLrat(std::string& out, const Refutation& refutation) {
  for (const RefutationStep& step : refutation.Steps) {
    AppendStep(out, step);
  }
  // An LRAT proof ends by deriving the empty clause: an empty clause of the input yields it at
  // once, as the one hint that is false with no literal assigned.
  if (!refutation.Steps.empty() && refutation.Steps.back().IsInput()) {
    out += std::to_string(refutation.FirstDerivedId);
    out += " 0 ";
    out += std::to_string(refutation.Steps.back().Id);
    out += " 0\n";
  }
}

ReportStatus WriteLrat(const std::string& path, const Refutation& refutation) {
  std::string text;
  AppendLrat(text, refutation);
  ReportWriter writer(path, ReportWriter::kUserFile);
  writer.Write(text);
  return writer.Commit();
}

}  // namespace tavrion
