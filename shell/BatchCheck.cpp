// tavrion-batch check MATRIX [--json] [--table]: the formulas of a matrix file of the user's,
// each with its variables, whether it is designated in every row, and the first row where it
// is not (its witness); and whether modus ponens preserves designation in the matrix.
//
// Exit status: 0 when the check ran, whatever the verdicts; 2 for a usage error or a bad
// MATRIX file (the message, FILE:LINE:COLUMN: what is wrong, on standard error); 1 when the
// output could not be written.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BatchSubcommand.h"
#include "Matrix.h"
#include "MatrixFile.h"

namespace tavrion {

namespace {

using Json = nlohmann::ordered_json;

struct CheckOptions {
  std::string Path;
  bool Json = false;
  bool Table = false;
};

// Standard output, which remembers whether a write failed.
class Output {
 public:
  void Write(std::string_view text) {
    if (!failed_ && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
      Fail();
    }
  }
  bool Failed() const { return failed_; }

  // Flushes; false with the reason kept when anything could not be written.
  bool Finish() {
    if (!failed_ && (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)) {
      Fail();
    }
    return !failed_;
  }
  const std::string& Reason() const { return reason_; }

 private:
  void Fail() {
    failed_ = true;
    reason_ = std::strerror(errno);
  }

  bool failed_ = false;
  std::string reason_;
};

// Text from the file, safe on one line of a terminal: control characters as \xNN.
std::string OneLine(std::string_view text) {
  std::string line;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      std::array<char, 8> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\x%02X", static_cast<unsigned>(byte));
      line += escaped.data();
    } else {
      line += c;
    }
  }
  return line;
}

// Characters, not bytes, for aligning columns.
size_t Width(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xc0U) != 0x80;
  }));
}

std::string Padded(const std::string& text, size_t width) {
  const size_t have = Width(text);
  return have >= width ? text : text + std::string(width - have, ' ');
}

std::string Letters(const std::vector<char>& variables) {
  std::string letters;
  for (const char letter : variables) {
    if (!letters.empty()) {
      letters += ' ';
    }
    letters += letter;
  }
  return letters;
}

// A row as the report listings write it: " 1 0  1", each variable's value after a space,
// then two spaces and the formula's value.
std::string ListingRow(const std::vector<TruthValue>& assignment, TruthValue value) {
  std::string row;
  for (const TruthValue v : assignment) {
    row += ' ';
    row += static_cast<char>('0' + v);
  }
  row += "  ";
  row += static_cast<char>('0' + value);
  return row;
}

std::string ValueList(ValueSet set, int values) {
  std::string list;
  for (int v = 0; v < values; ++v) {
    if (Contains(set, v)) {
      list += list.empty() ? "" : ", ";
      list += std::to_string(v);
    }
  }
  return list;
}

// Evaluates a formula's whole truth table in row order, handing each block of values and the
// number of its first row to `sink`, which returns false to stop.
template <typename BlockSink>
void StreamTable(const MatrixFormula& formula, const TableSet& tables, BlockSink&& sink) {
  TruthTableEvaluator evaluator(formula.Formula, tables);
  for (std::span<const TruthValue> values; !(values = evaluator.Next()).empty();) {
    if (!sink(evaluator.BlockStart(), values)) {
      return;
    }
  }
}

std::string ModusPonensLine(const Matrix& matrix, const MatrixTables& tables) {
  if (!matrix.Has(Connective::Implication)) {
    return "modus ponens: not applicable, no table for '->'\n";
  }
  const std::optional<ModusPonensCounterexample> counterexample = FindModusPonensCounterexample(
      tables.Table(Connective::Implication), matrix.Values, matrix.Designated);
  if (!counterexample) {
    return "modus ponens: preserved\n";
  }
  const std::string x = std::to_string(counterexample->Antecedent);
  const std::string y = std::to_string(counterexample->Consequent);
  return "modus ponens: not preserved: x = " + x + " and x->y = " + x + "->" + y +
         " are designated, y = " + y + " is not\n";
}

void WriteText(const CheckOptions& options, const Matrix& matrix, Output& out) {
  const MatrixTables tables(matrix);
  const TableSet view = tables.View();
  const std::string reading =
      matrix.FormulaReading == Reading::Standard ? "standard" : "first-connective";
  out.Write(OneLine(options.Path) + ": " + std::to_string(matrix.Values) + " values, designated " +
            ValueList(matrix.Designated, matrix.Values) + ", " + reading + " reading\n");
  out.Write(ModusPonensLine(matrix, tables));
  if (matrix.Formulas.empty()) {
    return;
  }
  out.Write("\n");

  // Columns as wide as their widest entry, up to a point: a very long text only pushes its own
  // line out.
  constexpr size_t kMaxNameWidth = 24;
  constexpr size_t kMaxTextWidth = 48;
  size_t name_width = 0;
  size_t text_width = 0;
  size_t letters_width = 0;
  for (const MatrixFormula& formula : matrix.Formulas) {
    name_width = std::max(name_width, std::min(Width(OneLine(formula.Name)), kMaxNameWidth));
    text_width = std::max(text_width, std::min(Width(OneLine(formula.Text)), kMaxTextWidth));
    letters_width = std::max(letters_width, Letters(formula.Formula.Variables()).size());
  }
  for (const MatrixFormula& formula : matrix.Formulas) {
    std::optional<Witness> witness = FindWitness(formula.Formula, view, matrix.Designated);
    std::string line = Padded(OneLine(formula.Name), name_width) + "  " +
                       Padded(OneLine(formula.Text), text_width) + "  " +
                       Padded(Letters(formula.Formula.Variables()), letters_width) + "  ";
    line += witness ? "not valid: " + ListingRow(witness->Assignment, witness->Value) : "valid";
    out.Write(line + "\n");
    if (out.Failed()) {
      return;
    }
  }

  if (!options.Table) {
    return;
  }
  for (const MatrixFormula& formula : matrix.Formulas) {
    const std::vector<char>& variables = formula.Formula.Variables();
    std::string header = "\n " + OneLine(formula.Name) + "\n";
    for (const char letter : variables) {
      header += ' ';
      header += letter;
    }
    out.Write(header + "  " + OneLine(formula.Text) + "\n");
    StreamTable(formula, view, [&](uint64_t first, std::span<const TruthValue> values) {
      std::vector<TruthValue> row = RowAssignment(first, matrix.Values, variables.size());
      std::string rows;
      for (const TruthValue value : values) {
        rows += ListingRow(row, value);
        rows += '\n';
        for (size_t i = row.size(); i-- > 0 && ++row[i] == matrix.Values;) {
          row[i] = 0;  // the next row: the last variable fastest
        }
      }
      out.Write(rows);
      return !out.Failed();
    });
    if (out.Failed()) {
      return;
    }
  }
}

// One JSON document. Each formula is dumped by itself, and a truth table is streamed into its
// object block by block, so that a table of millions of rows is never held as JSON values.
void WriteJson(const CheckOptions& options, const Matrix& matrix, Output& out) {
  const MatrixTables tables(matrix);
  const TableSet view = tables.View();
  Json document;
  document["values"] = matrix.Values;
  Json designated = Json::array();
  for (int v = 0; v < matrix.Values; ++v) {
    if (Contains(matrix.Designated, v)) {
      designated.push_back(v);
    }
  }
  document["designated"] = designated;
  document["reading"] =
      matrix.FormulaReading == Reading::Standard ? "standard" : "first-connective";
  if (matrix.Has(Connective::Implication)) {
    const std::optional<ModusPonensCounterexample> counterexample = FindModusPonensCounterexample(
        tables.Table(Connective::Implication), matrix.Values, matrix.Designated);
    Json modus_ponens;
    modus_ponens["preserved"] = !counterexample.has_value();
    modus_ponens["counterexample"] = nullptr;
    if (counterexample) {
      modus_ponens["counterexample"] = {{"antecedent", counterexample->Antecedent},
                                        {"consequent", counterexample->Consequent}};
    }
    document["modus_ponens"] = modus_ponens;
  } else {
    document["modus_ponens"] = nullptr;  // not applicable
  }
  document["formulas"] = Json::array();
  std::string head = document.dump();
  head.resize(head.size() - 2);  // the empty list's "]}"
  out.Write(head);

  bool first_formula = true;
  for (const MatrixFormula& formula : matrix.Formulas) {
    const std::vector<char>& variables = formula.Formula.Variables();
    Json object;
    object["name"] = formula.Name;
    object["text"] = formula.Text;
    Json letters = Json::array();
    for (const char letter : variables) {
      letters.push_back(std::string(1, letter));
    }
    object["variables"] = letters;

    const std::optional<Witness> witness = FindWitness(formula.Formula, view, matrix.Designated);
    object["valid"] = !witness.has_value();
    object["witness"] = nullptr;
    if (witness) {
      Json assignment = Json::object();
      for (size_t i = 0; i < variables.size(); ++i) {
        assignment[std::string(1, variables[i])] = witness->Assignment[i];
      }
      object["witness"] = {{"assignment", assignment}, {"value", witness->Value}};
    }
    std::string text = object.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (options.Table) {
      text.pop_back();  // the object's "}"
      text += ",\"table\":[";
    }
    out.Write((first_formula ? "" : ",") + text);
    first_formula = false;
    if (options.Table) {
      bool first_value = true;
      StreamTable(formula, view, [&](uint64_t, std::span<const TruthValue> values) {
        std::string digits;
        digits.reserve(values.size() * 2);
        for (const TruthValue value : values) {
          if (!first_value) {
            digits += ',';
          }
          first_value = false;
          digits += static_cast<char>('0' + value);
        }
        out.Write(digits);
        return !out.Failed();
      });
      out.Write("]}");
    }
    if (out.Failed()) {
      return;
    }
  }
  out.Write("]}\n");
}

int RunCheck(const CheckOptions& options) {
  const MatrixRead read = ReadMatrixFile(options.Path);
  if (!read.Value) {
    std::fwrite(read.Error.data(), 1, read.Error.size(), stderr);
    std::fputc('\n', stderr);
    return kExitUsage;
  }
  Output out;
  if (options.Json) {
    WriteJson(options, *read.Value, out);
  } else {
    WriteText(options, *read.Value, out);
  }
  if (!out.Finish()) {
    std::fprintf(stderr, "tavrion-batch: cannot write the output: %s\n", out.Reason().c_str());
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

BatchSubcommand AddCheckSubcommand(CLI::App& app) {
  auto options = std::make_shared<CheckOptions>();
  BatchSubcommand subcommand;
  subcommand.App = app.add_subcommand(
      "check",
      "Checks the formulas of a matrix file of your own: which hold in every row, the first "
      "row where each other fails, and whether modus ponens preserves designation.");
  subcommand.App->add_option("MATRIX", options->Path, "the matrix file (TOML)")->required();
  subcommand.App->add_flag("--json", options->Json, "print one JSON document");
  subcommand.App->add_flag("--table", options->Table, "also print each formula's truth table");
  subcommand.App->footer(
      "Exit status: 0 when the check ran, 1 when the output could not be written, 2 for a "
      "usage error or a bad MATRIX file.");
  subcommand.Run = [options] { return RunCheck(*options); };
  return subcommand;
}

}  // namespace tavrion
