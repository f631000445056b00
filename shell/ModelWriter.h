// The models of a search as search writes them, in any of its formats: the head (the text's
// first line, the JSON header line, the tables of LaTeX and Markdown, the CSV header), each
// model, and the summary after the last. search writes its own models through it, and merge
// the models of the shards, so that the two cannot disagree on a byte.
//
//   tavrion::batch::ModelWriterOptions options;   // the text form
//   tavrion::batch::ModelWriter writer(options, matrix, search.Open(), out);
//   writer.Head("m.toml");   // "m.toml: 3 values, designated 2, ... (531441 completions)"
//   writer.Model(model);     // "\nmodel 1: 0->0 = 2, ...", its reported formulas' verdicts
//   writer.Summary(summary, tavrion::batch::EndText(summary.End, "5"));
//                            // "\nsearch stopped at --max-models 5: 5 models, ..."
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "BatchText.h"
#include "FormatOptions.h"
#include "Matrix.h"
#include "MatrixSearch.h"
#include "MatrixView.h"
#include "OutputFormat.h"

namespace tavrion::batch {

struct ModelWriterOptions {
  OutputFormat Format = OutputFormat::Text;
  FormatOptions Formats;         // --standalone of LaTeX
  bool Tables = false;           // text: each model's tables as grids
  bool Quiet = false;            // text: no first line
  bool ShowParse = false;        // text: the formulas as they were read, after the first line
  bool UpToIsomorphism = false;  // the summary counts classes
};

// How the search ended, as the summary's text begins: "search complete", "search stopped at
// --max-models DETAIL", "search stopped at --max-seconds DETAIL", "search stopped by an
// interrupt (DETAIL)".
std::string EndText(SearchEnd end, std::string_view detail);

class ModelWriter {
 public:
  // The matrix and the open entries (in search order) must outlive the writer.
  ModelWriter(ModelWriterOptions options, const Matrix& matrix, std::span<const OpenEntry> open,
              Output& out);

  // What comes before the first model; `path` names the matrix file.
  void Head(const std::string& path);
  // Writes a model; false once the output has failed.
  bool Model(const SearchModel& model);
  // The model's line of the JSON form, with its end of line, valid until the next call.
  const std::string& JsonLine(const SearchModel& model);
  // The last line(s); `how` is EndText's (the JSON form says it by the summary's "end").
  void Summary(const SearchSummary& summary, const std::string& how);

 private:
  // A model with what the outputs say about it.
  struct ModelResult {
    const SearchModel& Model;
    MatrixView View;
    std::vector<FormulaVerdict> Verdicts;  // of the reported formulas
  };

  ModelResult Result(const SearchModel& model) const;
  std::string SummaryText(const SearchSummary& summary, const std::string& how) const;
  void WriteOther(const ModelResult& result);
  void WriteCsv(const ModelResult& result);
  void WriteText(const ModelResult& result);
  void RenderJson(const ModelResult& result);

  ModelWriterOptions options_;
  const Matrix& matrix_;
  Output& out_;
  std::span<const OpenEntry> open_;
  std::vector<const MatrixFormula*> reported_;
  VerdictColumns columns_;
  std::string line_;  // the JSON line last rendered
};

}  // namespace tavrion::batch
