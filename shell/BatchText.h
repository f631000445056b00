// What the modes of tavrion-batch print alike: the one way an error is told, the output that
// remembers a failed write, the progress line on a terminal, and the aligned verdict lines of
// formulas, a failing one with its witness written like a row of the report listings.
//
//   tavrion::batch::TellError("--proof needs a file");  // "tavrion-batch: --proof needs a file"
//   tavrion::batch::Output out(output_path);            // standard output, or -o FILE
//   tavrion::batch::VerdictColumns columns;
//   for (const tavrion::MatrixFormula& formula : formulas) columns.Fit(formula);
//   out.Write(tavrion::batch::VerdictLine(formula, witness, columns) + "\n");
//   // "L9   (A->B)->((A->(~B))->(~A))  A B  not valid:  1 0  1"
//   return out.Close();  // 0, or 1 after "tavrion-batch: cannot write the output: REASON"
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "InputError.h"
#include "Matrix.h"
#include "MatrixFile.h"
#include "PlainText.h"
#include "Report.h"

namespace tavrion::batch {

// Tells an error on standard error, after the program's name: "tavrion-batch: MESSAGE".
void TellError(std::string_view message);
// The same for a subcommand: "tavrion-batch SUBCOMMAND: MESSAGE".
void TellError(std::string_view subcommand, std::string_view message);
// Tells why an input is bad as compilers do, "FILE:LINE:COLUMN: what is wrong", without the
// program's name.
void TellInputError(const InputError& error);

// Where a subcommand's output goes: standard output, which remembers whether a write failed,
// or the file of -o/--output, written through the report writer (a temporary file renamed over
// the file once all of it is written: whole or not at all, also when the run is interrupted).
class Output {
 public:
  Output() = default;
  // `path` empty or "-": standard output. A symbolic link is written through, a device or a
  // FIFO written to directly (ReportWriter::kUserFile).
  explicit Output(const std::string& path);

  void Write(std::string_view text);
  bool Failed() const { return failed_ || (file_ && file_->Failed()); }
  // Failed, or an interrupt is pending: a writer that checks this between lines ends on a
  // whole line.
  bool Stopped() const;
  // Flushes standard output, or puts the file in place; false when anything could not be
  // written.
  bool Finish();
  // Why not, for a message after "tavrion-batch: ": "cannot write the output: REASON", or the
  // writer's message naming the file.
  std::string Message() const;
  // Finishes, and gives the exit status: kExitOk, or kExitFailed once Message() is told.
  int Close();

 private:
  void Fail();

  std::unique_ptr<ReportWriter> file_;
  bool failed_ = false;
  std::string reason_;
};

// What the run is doing, for the message should the memory run out ("reading FILE"). Kept
// until the next call.
void SetActivity(std::string activity);
const std::string& Activity();

// Registers -o/--output FILE on a subcommand.
CLI::Option* AddOutputOption(CLI::App& subcommand, std::string& path);

// A usage error of `subcommand` when -o/--output was given an empty name, told on standard
// error; true when the option is fine.
bool CheckOutputOption(const std::string& path, const CLI::Option* option,
                       std::string_view subcommand);

// A signal's name for messages: "SIGINT", "SIGTERM", "SIGHUP", else "signal N".
std::string SignalName(int signal_number);

// Why `text` is not a count an option takes, a whole number from 1 to 2^63-1 in decimal digits
// ("'abc' is not a whole number from 1 to 2^63-1"); the empty text when it is one, which is
// then rewritten without leading zeros (CLI11 would read "012" as octal). For an option's
// transform().
std::string WholeNumberProblem(std::string& text);

// Why `text` is not a number of seconds above 0 ("'soon' is not a number of seconds above 0"), or
// the empty text when it is one. For an option's check().
std::string SecondsProblem(const std::string& text);

// A progress line on standard error, rewritten in place; shown only when standard error is a
// terminal, and cleared before anything else is written there or to standard output.
class ProgressLine {
 public:
  ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine() { Clear(); }

  bool OnTerminal() const { return terminal_; }
  void Show(std::string_view line);
  void Clear();

 private:
  bool terminal_ = false;
  bool showing_ = false;
};

// The variables' names with a blank between them: "A B C".
std::string Letters(const std::vector<std::string>& variables);

// A row as the report listings write it: " 1 0  1", each variable's value after a space, then
// two spaces and the formula's value; values by the names the matrix gives them, if any.
std::string ListingRow(const std::vector<TruthValue>& assignment, TruthValue value,
                       const Matrix& matrix);
// The same onto the end of `row`.
void AppendListingRow(std::string& row, std::span<const TruthValue> assignment, TruthValue value,
                      const Matrix& matrix);

// The values of a set, "0, 2", by name where the matrix names them.
std::string ValueList(ValueSet set, const Matrix& matrix);

// The widths of the name, text and variables columns of verdict lines. A very long name or
// text only pushes its own line out.
struct VerdictColumns {
  size_t Name = 0;
  size_t Text = 0;
  size_t Letters = 0;

  // Widens the columns for a formula.
  void Fit(const MatrixFormula& formula);
};

// "NAME  TEXT  A B  valid", or "... not valid:  1 0  1" with the witness as a listing row.
std::string VerdictLine(const MatrixFormula& formula, const std::optional<Witness>& witness,
                        const VerdictColumns& columns, const Matrix& matrix);
// What comes before "valid" or "not valid:": "NAME  TEXT  A B  ".
std::string VerdictHead(const MatrixFormula& formula, const VerdictColumns& columns);
// What follows it: "valid" without a witness, or "not valid:  1 0  1", onto the end of `line`.
void AppendVerdict(std::string& line, const Witness* witness, const Matrix& matrix);

// "parsed as read:" and each formula and rule fully parenthesised as it was read, its name in
// the name column; under the first-connective reading also how the standard reading reads each
// formula it reads differently, and a note naming them.
std::string ParseListing(const Matrix& matrix, const VerdictColumns& columns);

}  // namespace tavrion::batch
