#include "BatchText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "BatchHelp.h"
#include "BatchSubcommand.h"
#include "Platform.h"

namespace tavrion::batch {

void TellError(std::string_view message) {
  TellError({}, message);
}

void TellError(std::string_view subcommand, std::string_view message) {
  std::string line = "tavrion-batch";
  if (!subcommand.empty()) {
    line += ' ';
    line += subcommand;
  }
  line += ": ";
  line += message;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void TellInputError(const InputError& error) {
  const std::string line = error.Message() + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

Output::Output(const std::string& path) {
  if (!path.empty() && path != "-") {
    file_ = std::make_unique<ReportWriter>(path, ReportWriter::kUserFile);
  }
}

void Output::Write(std::string_view text) {
  if (file_) {
    file_->Write(text);
  } else if (!failed_ && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
    Fail();
  }
}

bool Output::Stopped() const {
  return Failed() || platform::PendingInterrupt() != 0;
}

bool Output::Finish() {
  if (file_) {
    if (const ReportStatus status = file_->Commit(); !status.Ok()) {
      failed_ = true;
      reason_ = status.Message();
    }
  } else if (!failed_ && (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)) {
    Fail();
  }
  return !failed_;
}

std::string Output::Message() const {
  return file_ ? reason_ : "cannot write the output: " + reason_;
}

int Output::Close() {
  if (Finish()) {
    return kExitOk;
  }
  TellError(Message());
  return kExitFailed;
}

CLI::Option* AddOutputOption(CLI::App& subcommand, std::string& path) {
  return subcommand
      .add_option("-o,--output", path,
                  "write the output to FILE instead of standard output, whole or not at all")
      ->type_name("FILE");
}

bool CheckOutputOption(const std::string& path, const CLI::Option* option,
                       std::string_view subcommand) {
  if (option->count() > 0 && path.empty()) {
    UsageError("--output needs a file", subcommand);
    return false;
  }
  return true;
}

void Output::Fail() {
  failed_ = true;
  reason_ = std::strerror(errno);
}

namespace {
std::string& CurrentActivity() {
  static std::string activity = "starting";
  return activity;
}
}  // namespace

void SetActivity(std::string activity) {
  CurrentActivity() = std::move(activity);
}

const std::string& Activity() {
  return CurrentActivity();
}

std::string SignalName(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
#ifdef SIGHUP
    case SIGHUP:
      return "SIGHUP";
#endif
#ifdef SIGBREAK
    case SIGBREAK:
      return "SIGBREAK";
#endif
    default:
      return "signal " + std::to_string(signal_number);
  }
}

std::string WholeNumberProblem(std::string& text) {
  constexpr uint64_t kLargest = (uint64_t{1} << 63U) - 1;
  uint64_t value = 0;
  bool fits = !text.empty();
  for (const char c : text) {
    if (c < '0' || c > '9' || value > (kLargest - static_cast<uint64_t>(c - '0')) / 10) {
      fits = false;
      break;
    }
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (!fits || value == 0) {
    return "'" + Printable(text) + "' is not a whole number from 1 to 2^63-1";
  }
  text = std::to_string(value);
  return {};
}

std::string SecondsProblem(const std::string& text) {
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(seconds) ||
      seconds <= 0) {
    return "'" + Printable(text) + "' is not a number of seconds above 0";
  }
  return {};
}

ProgressLine::ProgressLine() : terminal_(platform::IsTerminal(stderr)) {}

void ProgressLine::Show(std::string_view line) {
  if (!terminal_) {
    return;
  }
  std::string text = "\r";
  text += line;
  text += "\x1b[K";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  showing_ = true;
}

void ProgressLine::Clear() {
  if (showing_) {
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    showing_ = false;
  }
}

std::string Letters(const std::vector<std::string>& variables) {
  std::string letters;
  for (const std::string& letter : variables) {
    if (!letters.empty()) {
      letters += ' ';
    }
    letters += letter;
  }
  return letters;
}

std::string ListingRow(const std::vector<TruthValue>& assignment, TruthValue value,
                       const Matrix& matrix) {
  std::string row;
  AppendListingRow(row, assignment, value, matrix);
  return row;
}

void AppendListingRow(std::string& row, std::span<const TruthValue> assignment, TruthValue value,
                      const Matrix& matrix) {
  for (const TruthValue v : assignment) {
    row += ' ';
    row += matrix.ValueName(v);
  }
  row += "  ";
  row += matrix.ValueName(value);
}

std::string ValueList(ValueSet set, const Matrix& matrix) {
  std::string list;
  for (int v = 0; v < matrix.Values; ++v) {
    if (Contains(set, v)) {
      list += list.empty() ? "" : ", ";
      list += matrix.ValueName(v);
    }
  }
  return list;
}

void VerdictColumns::Fit(const MatrixFormula& formula) {
  constexpr size_t kMaxNameWidth = 24;
  constexpr size_t kMaxTextWidth = 48;
  Name = std::max(Name, std::min(Width(Printable(formula.Name)), kMaxNameWidth));
  Text = std::max(Text, std::min(Width(Printable(formula.Text)), kMaxTextWidth));
  Letters = std::max(Letters, batch::Letters(formula.Formula.Variables()).size());
}

std::string VerdictLine(const MatrixFormula& formula, const std::optional<Witness>& witness,
                        const VerdictColumns& columns, const Matrix& matrix) {
  std::string line = VerdictHead(formula, columns);
  AppendVerdict(line, witness ? &*witness : nullptr, matrix);
  return line;
}

std::string VerdictHead(const MatrixFormula& formula, const VerdictColumns& columns) {
  return Padded(Printable(formula.Name), columns.Name) + "  " +
         Padded(Printable(formula.Text), columns.Text) + "  " +
         Padded(Letters(formula.Formula.Variables()), columns.Letters) + "  ";
}

void AppendVerdict(std::string& line, const Witness* witness, const Matrix& matrix) {
  if (witness == nullptr) {
    line += "valid";
    return;
  }
  line += "not valid: ";
  AppendListingRow(line, witness->Assignment, witness->Value, matrix);
}

// Each formula fully parenthesised as it was read; under the first-connective reading, also
// how the standard reading reads those it reads differently, and a note naming them.
std::string ParseListing(const Matrix& matrix, const VerdictColumns& columns) {
  std::string text = "\nparsed as read:\n";
  std::vector<std::string> differing;
  for (const MatrixFormula& formula : matrix.Formulas) {
    const std::string read = Parenthesised(formula.Formula, matrix.Syntax);
    text += " " + Padded(Printable(formula.Name), columns.Name) + "  " + read + "\n";
    if (matrix.FormulaReading != Reading::FirstConnective) {
      continue;
    }
    const FormulaParse standard = ParseFormula(formula.Text, Reading::Standard, matrix.Syntax);
    const std::string other = standard.Ok() ? Parenthesised(*standard.Value, matrix.Syntax)
                                            : "cannot read it: " + standard.Error.What;
    if (other != read) {
      text += " " + std::string(columns.Name, ' ') + "  standard reading: " + other + "\n";
      differing.push_back(Printable(formula.Name));
    }
  }
  for (const MatrixRule& rule : matrix.Rules) {
    std::string line;
    for (const CompiledFormula& premise : rule.Premises) {
      line += (line.empty() ? "" : ", ") + Parenthesised(premise, matrix.Syntax);
    }
    text += " rule " + Printable(rule.Name) + ": " + line + (line.empty() ? "/ " : " / ") +
            Parenthesised(rule.Conclusion, matrix.Syntax) + "\n";
  }
  if (matrix.FormulaReading == Reading::FirstConnective) {
    std::string names;
    for (const std::string& name : differing) {
      names += (names.empty() ? "" : ", ") + name;
    }
    text += differing.empty()
                ? "note: the standard reading reads every formula as the first-connective one\n"
                : "note: the standard reading reads " + std::to_string(differing.size()) + " of " +
                      std::to_string(matrix.Formulas.size()) + " formulas differently: " + names +
                      "\n";
  }
  return text;
}

}  // namespace tavrion::batch
