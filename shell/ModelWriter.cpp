/*
 * Renders the matrices a search finds, one after another, in the chosen output format, with a head
 * before them and a summary after. The constructor collects the formulas whose demand is Report
 * and prepares the text that stays the same from model to model. JSON and text models are then
 * rendered into line_ with evaluators kept between models, while the other formats go through a
 * ModelResult that computes its verdicts afresh. Rendering a model overwrites line_, witnesses_
 * and failing_, so FindWitnesses must run before verdicts are appended, and a line that was
 * returned must be used before the next is rendered.
 */
#include "ModelWriter.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdio>
#include <string>
#include <utility>

#include "JsonOutput.h"
#include "JsonWriter.h"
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
  // The index is a number in base n whose last digit is the last operand, so the operands are
  // filled from the back. With n = 3, index 5 gives 5 % 3 = 2 for the second operand, then 5 / 3 =
  // 1 for the first: "1->2".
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
  // Without operands no parenthesis was opened, so the bare symbol is the whole name.
  return operands.empty() ? name : name + ")";
}

// The number of completions, the product of the open entries' choices, in decimal.
std::string Completions(std::span<const OpenEntry> open) {
  std::vector<int> choices;
  choices.reserve(open.size());
  for (const OpenEntry& entry : open) {
    // Allowed holds one bit per value the entry may take: 0b101 allows the values 0 and 2, which
    // counts as 2 choices.
    choices.push_back(std::popcount(static_cast<unsigned>(entry.Allowed)));
  }
  // The factors are passed on unmultiplied because the product soon outgrows 64 bits: 41 entries
  // of 3 choices each already do.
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
    // The pointers kept here lead into matrix.Formulas, so that vector must not grow or be
    // reordered while the writer lives.
    if (formula.Require == Demand::Report) {
      reported_.push_back(&formula);
      columns_.Fit(formula);
    }
  }
  // This has to follow the loop: the verdict heads made in it are laid out by columns_, which must
  // have seen each reported formula first.
  Prepare();
}

void ModelWriter::Prepare() {
  constexpr int kOneDigit = 10;
  for (const ConnectiveView& table : ViewOf(matrix_).Connectives) {
    JsonTable json{Dumped(Json(table.Symbol)) + ":", table.Number, table.Arity, {}, {}};
    // Patching digits in place works only if every value takes one character, which holds up to
    // ten values, 0 to 9. With more, Zeros stays empty and RenderJson writes the table entry by
    // entry.
    if (matrix_.Values <= kOneDigit) {
      const std::vector<TruthValue> zeros(table.Entries.size(), 0);
      // AppendTable writes to the end of line_, which serves as scratch space here, before any
      // model is rendered.
      line_.clear();
      AppendTable(zeros, 0, table.Arity);
      json.Zeros = line_;
      for (size_t at = 0; at < json.Zeros.size(); ++at) {
        if (json.Zeros[at] == '0') {
          // The positions come out in the order of the entries, as AppendTable writes them by
          // rising index. Two values and two places give "[[0,0],[0,0]]" with the digits at 2, 4,
          // 8 and 10.
          json.Digits.push_back(at);
        }
      }
    }
    json_tables_.push_back(std::move(json));
  }
  for (int v = 0; v < matrix_.Values; ++v) {
    value_names_.push_back(matrix_.ValueName(v));
  }
  // When the matrix names no values json_names_ stays empty, and AppendWitness takes that as the
  // sign to leave the name fields out.
  for (const std::string& name : matrix_.ValueNames) {
    json_names_.push_back(Dumped(Json(name)));
  }
  for (size_t k = 0; k < open_.size(); ++k) {
    entry_text_.push_back((k == 0 ? " " : ", ") +
                          EntryName(matrix_, open_[k].Table, open_[k].Index) + " = ");
  }
  for (const MatrixFormula* formula : reported_) {
    const std::vector<std::string>& variables = formula->Formula.Variables();
    ReportedText text;
    text.JsonHead = "{\"name\":" + Dumped(Json(formula->Name)) +
                    ",\"text\":" + Dumped(Json(formula->Text)) +
                    ",\"variables\":" + Dumped(Json(variables)) + ",\"valid\":";
    // The keys keep the order of Variables(), since AppendWitness pairs key i with entry i of a
    // witness's assignment.
    for (const std::string& variable : variables) {
      text.JsonKeys.push_back(Dumped(Json(variable)) + ":");
    }
    text.TextHead = "  " + VerdictHead(*formula, columns_);
    reported_text_.push_back(std::move(text));
  }
  // These three run parallel to reported_. The evaluators start out null and are made at the first
  // model, because they need its tables.
  evaluators_.resize(reported_.size());
  witnesses_.resize(reported_.size());
  failing_.resize(reported_.size());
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
    // The formats not listed, LADR and TPTP, have no head.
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
    // The listing covers all formulas, while columns_ was fitted to the reported ones alone, so it
    // needs widths of its own.
    VerdictColumns columns;
    for (const MatrixFormula& formula : matrix_.Formulas) {
      columns.Fit(formula);
    }
    out_.Write(ParseListing(matrix_, columns));
  }
}

// The result refers to the model and its view is made over the model's tables, so it must not be
// kept longer than the model.
ModelWriter::ModelResult ModelWriter::Result(const SearchModel& model) const {
  return ModelResult{model, ViewOf(matrix_, &model.Tables),
                     Verdicts(reported_, model.Tables, matrix_.Designated)};
}

bool ModelWriter::Model(const SearchModel& model) {
  if (options_.Format == OutputFormat::Json) {
    RenderJson(model);
    out_.Write(line_);
  } else if (options_.Format == OutputFormat::Text) {
    RenderText(model);
    out_.Write(line_);
  } else {
    WriteOther(Result(model));
  }
  return !out_.Failed();
}

// Works whatever the format in the options, since the constructor always prepares the JSON pieces.
// Nothing is written to the output.
const std::string& ModelWriter::JsonLine(const SearchModel& model) {
  RenderJson(model);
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
      // Both formats read a line that starts with a percent sign as a comment, so the summary does
      // not disturb a reader of the models.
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

// Model sends JSON and text elsewhere, so what passes the switch is LaTeX or Markdown, and the
// last branch takes everything that is not LaTeX.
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
      // The table is found by its number, not by its position in the view, and the outer loop
      // keeps the records in the order of the open entries.
      if (table.Number == entry.Table) {
        text += CsvEntry(view, table, entry.Index, model.Number);
      }
    }
  }
  out_.Write(text + CsvVerdicts(view, result.Verdicts, model.Number));
}

// The verdicts of the reported formulas, each by an evaluator kept from model to model.
void ModelWriter::FindWitnesses(const SearchModel& model) {
  for (size_t f = 0; f < reported_.size(); ++f) {
    // Only the first model pays for building an evaluator; later ones load their tables into it.
    if (!evaluators_[f]) {
      evaluators_[f] = std::make_unique<TruthTableEvaluator>(reported_[f]->Formula, model.Tables);
    } else {
      evaluators_[f]->Load(model.Tables);
    }
    failing_[f] = FindWitness(*evaluators_[f], matrix_.Designated, witnesses_[f]) ? 1 : 0;
  }
}

void ModelWriter::AppendNumber(uint64_t number) {
  // The largest 64-bit number has 20 digits, so the conversion cannot run out of room and its
  // error code needs no check. It writes no closing null, hence the append by range.
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  line_.append(digits.data(), end);
}

void ModelWriter::RenderText(const SearchModel& model) {
  FindWitnesses(model);
  line_ = "\nmodel ";
  AppendNumber(model.Number);
  line_ += ':';
  for (size_t k = 0; k < open_.size(); ++k) {
    line_ += entry_text_[k];
    // Open[k] is the value the model gives to open entry k, so it must run parallel to open_.
    line_ += value_names_[model.Open[k]];
  }
  if (open_.empty()) {
    line_ += " no entry is open";
  }
  line_ += '\n';
  for (size_t f = 0; f < reported_.size(); ++f) {
    line_ += reported_text_[f].TextHead;
    // A null witness stands for a valid formula; what witnesses_ holds for it may be left from an
    // earlier model.
    AppendVerdict(line_, failing_[f] != 0 ? &witnesses_[f] : nullptr, matrix_);
    line_ += '\n';
  }
  if (options_.Tables) {
    line_ += TextGrids(ViewOf(matrix_, &model.Tables));
  }
}

// The entries from `first` on of a table of `places` places, nested a list per place.
void ModelWriter::AppendTable(std::span<const TruthValue> table, size_t first, int places) {
  // A table without operands is written as a bare number, not as a list; this also ends the
  // recursion.
  if (places == 0) {
    AppendNumber(table[first]);
    return;
  }
  const auto values = static_cast<size_t>(matrix_.Values);
  // The stride is the number of entries that share one value of the leading operand. For 3 values
  // and 2 places it is 3, so the inner lists begin at first, first + 3 and first + 6.
  const size_t stride = TableSize(matrix_.Values, places - 1);
  line_ += '[';
  for (size_t v = 0; v < values; ++v) {
    if (v > 0) {
      line_ += ',';
    }
    AppendTable(table, first + v * stride, places - 1);
  }
  line_ += ']';
}

// Expects line_ to end with the formula's "valid" key and its colon, and finishes that object.
void ModelWriter::AppendWitness(const ReportedText& text, const Witness& witness) {
  line_ += R"(false,"witness":{"assignment":{)";
  for (size_t i = 0; i < text.JsonKeys.size(); ++i) {
    line_ += i == 0 ? "" : ",";
    line_ += text.JsonKeys[i];
    AppendNumber(witness.Assignment[i]);
  }
  line_ += "},\"value\":";
  AppendNumber(witness.Value);
  if (!json_names_.empty()) {
    line_ += ",\"assignment_names\":{";
    for (size_t i = 0; i < text.JsonKeys.size(); ++i) {
      line_ += i == 0 ? "" : ",";
      line_ += text.JsonKeys[i];
      line_ += json_names_[witness.Assignment[i]];
    }
    line_ += "},\"value_name\":";
    line_ += json_names_[witness.Value];
  }
  // The first brace closes the witness, the second the formula's object opened by JsonHead.
  line_ += "}}";
}

void ModelWriter::RenderJson(const SearchModel& model) {
  FindWitnesses(model);
  line_ = "{\"model\":";
  AppendNumber(model.Number);
  line_ += ",\"connectives\":{";
  for (size_t t = 0; t < json_tables_.size(); ++t) {
    const JsonTable& table = json_tables_[t];
    line_ += t == 0 ? "" : ",";
    line_ += table.Key;
    const std::span<const TruthValue> entries = model.Tables.Tables[table.Number];
    if (table.Zeros.empty()) {
      AppendTable(entries, 0, table.Arity);
      continue;
    }
    // Digits counts from the beginning of the table's text, so the offset must be taken before the
    // template is appended. With start 30 and a digit at 4, the entry goes to position 34.
    const size_t start = line_.size();
    line_ += table.Zeros;
    for (size_t i = 0; i < entries.size(); ++i) {
      // Each entry must be below ten, and there may be no more entries than positions in Digits;
      // neither is checked here.
      line_[start + table.Digits[i]] = static_cast<char>('0' + entries[i]);
    }
  }
  line_ += "},\"formulas\":[";
  for (size_t f = 0; f < reported_.size(); ++f) {
    line_ += f == 0 ? "" : ",";
    line_ += reported_text_[f].JsonHead;
    if (failing_[f] != 0) {
      AppendWitness(reported_text_[f], witnesses_[f]);
    } else {
      line_ += "true,\"witness\":null}";
    }
  }
  line_ += "]}\n";
}

}  // namespace tavrion::batch
