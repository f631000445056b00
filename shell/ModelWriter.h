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

#include <memory>
#include <optional>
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
  // A table as the JSON line lists it: its key with the colon, `"~":`, and, when every value
  // is one digit, its text with 0 for every entry and where each entry's digit stands in it.
  struct JsonTable {
    std::string Key;
    size_t Number = 0;
    int Arity = 0;
    std::string Zeros;
    std::vector<size_t> Digits;
  };
  // What the lines of a reported formula say whatever the model: its JSON object up to the
  // verdict, `{"name":...,"valid":`, the keys of its variables, `"A":`, and its text line up
  // to the verdict.
  struct ReportedText {
    std::string JsonHead;
    std::vector<std::string> JsonKeys;
    std::string TextHead;
  };

  ModelResult Result(const SearchModel& model) const;
  std::string SummaryText(const SearchSummary& summary, const std::string& how) const;
  void WriteOther(const ModelResult& result);
  void WriteCsv(const ModelResult& result);
  // The JSON and text lines are written straight into line_, each piece of text that does not
  // depend on the model made once, so that a model costs no allocation.
  void Prepare();
  void FindWitnesses(const SearchModel& model);
  void RenderText(const SearchModel& model);
  void RenderJson(const SearchModel& model);
  void AppendTable(std::span<const TruthValue> table, size_t first, int places);
  void AppendNumber(uint64_t number);
  void AppendWitness(const ReportedText& text, const Witness& witness);

  ModelWriterOptions options_;
  const Matrix& matrix_;
  Output& out_;
  std::span<const OpenEntry> open_;
  std::vector<const MatrixFormula*> reported_;
  VerdictColumns columns_;
  std::vector<JsonTable> json_tables_;
  std::vector<ReportedText> reported_text_;
  std::vector<std::string> entry_text_;   // per open entry: " 0->0 = ", ", 0->1 = ", ...
  std::vector<std::string> value_names_;  // each value as the text writes it
  std::vector<std::string> json_names_;   // each value's name as JSON, if the file names them
  std::vector<std::unique_ptr<TruthTableEvaluator>> evaluators_;  // per reported formula
  std::vector<Witness> witnesses_;  // of the model last found, where failing_ says one was
  std::vector<uint8_t> failing_;
  std::string line_;  // the line last rendered
};

}  // namespace tavrion::batch
