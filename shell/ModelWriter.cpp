#include "ModelWriter.h"

#include <array>
#include <bit>
#include <cstdio>
#include <string>
#include <utility>

#include "JsonOutput.h"
#include "SearchLines.h"
#include "TableFormats.h"

namespace tavrion::batch {

namespace {

// An entry as the text output names it: "~1", "1->0", "1&0", "1v0"; "[]1", "maj(0, 1, 2)",
// "top" for connectives of the file's own.
std::string EntryName(const Matrix& matrix, size_t table, size_t index) {
  const ConnectiveSyntax& syntax = matrix.Syntax.Connectives[table];
  const auto n = static_cast<size_t>(matrix.Values);
  std::vector<std::string> operands(static_cast<size_t>(syntax.Arity));
  for (size_t k = operands.size(); k-- > 0; index /= n) {
    operands[k] = matrix.ValueName(static_cast<int>(index % n));
  }
  switch (syntax.Form) {
    case Notation::Prefix:
      return syntax.Symbol + operands[0];
    case Notation::Infix:
      return operands[0] + syntax.Symbol + operands[1];
    case Notation::Constant:
    case Notation::Function:
      break;
  }
  std::string name = syntax.Symbol;
  for (size_t k = 0; k < operands.size(); ++k) {
    name += (k == 0 ? "(" : ", ") + operands[k];
  }
  return operands.empty() ? name : name + ")";
}

// The number of completions, the product of the open entries' choices, in decimal.
std::string Completions(std::span<const OpenEntry> open) {
  std::vector<int> choices;
  choices.reserve(open.size());
  for (const OpenEntry& entry : open) {
    choices.push_back(std::popcount(static_cast<unsigned>(entry.Allowed)));
  }
  return DecimalProduct(choices);
}

std::string Seconds(double seconds) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.3f", seconds);
  return text.data();
}

}  // namespace

std::string EndText(SearchEnd end, std::string_view detail) {
  switch (end) {
    case SearchEnd::ModelLimit:
      return "search stopped at --max-models " + std::string(detail);
    case SearchEnd::TimeLimit:
      return "search stopped at --max-seconds " + std::string(detail);
    case SearchEnd::Interrupted:
      return "search stopped by an interrupt (" + std::string(detail) + ")";
    case SearchEnd::Complete:
    case SearchEnd::Stopped:
      break;
  }
  return "search complete";
}

ModelWriter::ModelWriter(ModelWriterOptions options, const Matrix& matrix,
                         std::span<const OpenEntry> open, Output& out)
    : options_(std::move(options)), matrix_(matrix), out_(out), open_(open) {
  for (const MatrixFormula& formula : matrix.Formulas) {
    if (formula.Require == Demand::Report) {
      reported_.push_back(&formula);
      columns_.Fit(formula);
    }
  }
}

void ModelWriter::Head(const std::string& path) {
  switch (options_.Format) {
    case OutputFormat::Latex:
      out_.Write((options_.Formats.Standalone ? LatexDocumentStart() : "") +
                 LatexTables(ViewOf(matrix_), path));
      return;
    case OutputFormat::Markdown:
      out_.Write(MarkdownTables(ViewOf(matrix_)));
      return;
    case OutputFormat::Csv:
      out_.Write(CsvHeader());
      return;
    case OutputFormat::Json: {
      Json line;
      line["header"] = JsonHeader(ViewOf(matrix_), path);
      out_.Write(JsonText(line) + "\n");
      return;
    }
    case OutputFormat::Text:
      break;
    default:
      return;
  }
  if (!options_.Quiet) {
    const std::string reading(ReadingName(matrix_.FormulaReading));
    out_.Write(Printable(path) + ": " + std::to_string(matrix_.Values) + " values, designated " +
               ValueList(matrix_.Designated, matrix_) + ", " + reading + " reading, " +
               Counted(open_.size(), "open entry", "open entries") + " (" + Completions(open_) +
               " completions)\n");
  }
  if (options_.ShowParse) {
    VerdictColumns columns;
    for (const MatrixFormula& formula : matrix_.Formulas) {
      columns.Fit(formula);
    }
    out_.Write(ParseListing(matrix_, columns));
  }
}

ModelWriter::ModelResult ModelWriter::Result(const SearchModel& model) const {
  return ModelResult{model, ViewOf(matrix_, &model.Tables),
                     Verdicts(reported_, model.Tables, matrix_.Designated)};
}

bool ModelWriter::Model(const SearchModel& model) {
  // The model's tables and the verdicts of the reported formulas, once, for any format.
  const ModelResult result = Result(model);
  if (options_.Format == OutputFormat::Json) {
    RenderJson(result);
    out_.Write(line_);
  } else if (options_.Format == OutputFormat::Text) {
    WriteText(result);
  } else {
    WriteOther(result);
  }
  return !out_.Failed();
}

const std::string& ModelWriter::JsonLine(const SearchModel& model) {
  RenderJson(Result(model));
  return line_;
}

void ModelWriter::Summary(const SearchSummary& summary, const std::string& how) {
  switch (options_.Format) {
    case OutputFormat::Latex:
      out_.Write("\n" + LatexText(SummaryText(summary, how)) + ".\n" +
                 (options_.Formats.Standalone ? LatexDocumentEnd() : ""));
      return;
    case OutputFormat::Markdown:
      out_.Write("\n" + MarkdownText(SummaryText(summary, how)) + ".\n");
      return;
    case OutputFormat::Ladr:
    case OutputFormat::Tptp:
      out_.Write("% " + SummaryText(summary, how) + "\n");
      return;
    case OutputFormat::Csv:
      return;
    case OutputFormat::Json:
      out_.Write(SummaryLine(summary));
      return;
    case OutputFormat::Text:
      break;
  }
  out_.Write("\n" + SummaryText(summary, how) + "\n");
}

std::string ModelWriter::SummaryText(const SearchSummary& summary, const std::string& how) const {
  return how + ": " + Counted(summary.Models, "model", "models") +
         (options_.UpToIsomorphism ? " up to isomorphism" : "") + ", " +
         Counted(summary.Examined, "matrix", "matrices") + " examined, " +
         Seconds(summary.Seconds) + " s";
}

void ModelWriter::WriteOther(const ModelResult& result) {
  const SearchModel& model = result.Model;
  const MatrixView& view = result.View;
  const std::string number = std::to_string(model.Number);
  switch (options_.Format) {
    case OutputFormat::Ladr:
      out_.Write(LadrInterpretation(view, model.Number));
      return;
    case OutputFormat::Tptp:
      out_.Write(TptpInterpretation(view, "model_" + number));
      return;
    case OutputFormat::Csv:
      WriteCsv(result);
      return;
    default:
      break;
  }
  const std::vector<FormulaVerdict>& verdicts = result.Verdicts;
  if (options_.Format == OutputFormat::Latex) {
    out_.Write("\n" + LatexTables(view, "Model " + number) + LatexVerdicts(view, verdicts));
  } else {
    out_.Write("\n### Model " + number + "\n\n" + MarkdownTables(view) +
               (verdicts.empty() ? "" : "\n" + MarkdownVerdicts(view, verdicts)));
  }
}

// A record per open entry with its value in the model, then the verdicts.
void ModelWriter::WriteCsv(const ModelResult& result) {
  const MatrixView& view = result.View;
  const SearchModel& model = result.Model;
  std::string text;
  for (const OpenEntry& entry : open_) {
    for (const ConnectiveView& table : view.Connectives) {
      if (table.Number == entry.Table) {
        text += CsvEntry(view, table, entry.Index, model.Number);
      }
    }
  }
  out_.Write(text + CsvVerdicts(view, result.Verdicts, model.Number));
}

void ModelWriter::WriteText(const ModelResult& result) {
  const SearchModel& model = result.Model;
  std::string text = "\nmodel " + std::to_string(model.Number) + ":";
  for (size_t k = 0; k < open_.size(); ++k) {
    text += k == 0 ? " " : ", ";
    text += EntryName(matrix_, open_[k].Table, open_[k].Index) + " = " +
            matrix_.ValueName(model.Open[k]);
  }
  if (open_.empty()) {
    text += " no entry is open";
  }
  text += "\n";
  for (const FormulaVerdict& verdict : result.Verdicts) {
    text += "  " + VerdictLine(*verdict.Formula, verdict.Failure, columns_, matrix_) + "\n";
  }
  if (options_.Tables) {
    text += TextGrids(result.View);
  }
  out_.Write(text);
}

void ModelWriter::RenderJson(const ModelResult& result) {
  Json line;
  line["model"] = result.Model.Number;
  line["connectives"] = JsonTables(result.View);
  Json formulas = Json::array();
  for (const FormulaVerdict& verdict : result.Verdicts) {
    formulas.push_back(JsonFormula(verdict, matrix_.ValueNames));
  }
  line["formulas"] = formulas;
  line_ = JsonText(line) + "\n";
}

}  // namespace tavrion::batch
