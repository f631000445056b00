// Matrix files: a matrix of the user's and its formulas, as TOML.
//
//   values = 3                 # the truth values are 0 .. values-1; 2 to 10 values
//   designated = [2]           # one or more of them
//   reading = "standard"       # or "first-connective"
//   [connectives]              # a table for each connective that a formula uses
//   "~"  = [2, 1, 0]                             # the value of ~x at position x
//   "->" = [[2, 2, 2], [2, 2, 2], [0, 1, 2]]     # row x, column y: the value of x->y
//   [[formula]]
//   name = "L1"                # optional; the text stands in for a missing name
//   text = "A->(B->A)"
//
//   tavrion::MatrixRead read = tavrion::ReadMatrixFile("step1.toml");
//   if (!read.Ok()) {
//     std::fprintf(stderr, "%s\n", read.Error.Message().c_str());  // "step1.toml:7:12: ..."
//   }
//
// Every error names the file and, where there is one, the line and column (for a formula, of
// the character in its text that is wrong); the first error found ends the reading. A file
// read for a search may leave table entries open and put demands on the formulas; a file read
// for a check may not, unless the options say so.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CompiledFormula.h"
#include "InputSource.h"
#include "LadrInterpretation.h"
#include "Matrix.h"
#include "ReadResult.h"

namespace tavrion {

struct MatrixReadOptions {
  // A table entry may be "?" (any value) or a list of the values it may take.
  bool AllowOpenEntries = false;
  // A [[formula]] may say require = "hold" or "fail"; the file may say modus_ponens =
  // "require" or "ignore".
  bool AllowDemands = false;
  FormulaLimits Limits;
  uint64_t MaxRows = 100'000'000;          // of any one formula's truth table
  size_t MaxFileBytes = kInputLimitBytes;  // of the whole file
  // Tables from another file (check --tables-from): the file's own 'values' and [connectives]
  // are then not read, and its 'designated' only when the interpretation has no D(_). Must
  // outlive the reading.
  const LadrInterpretation* TablesFrom = nullptr;
};

// A matrix, or why the bytes are not one: "FILE:LINE:COLUMN: what is wrong", or "FILE: what is
// wrong" for the file as a whole.
using MatrixRead = ReadResult<Matrix>;

// Reads matrix-file bytes; `file` names them in the messages.
MatrixRead ParseMatrix(std::string_view bytes, std::string_view file,
                       const MatrixReadOptions& options = {});

// Reads a matrix file from disk; "-" reads standard input, named "<stdin>" in the messages.
// With `bytes`, also gives back the bytes read (a shard names the file by their digest).
MatrixRead ReadMatrixFile(const std::string& path, const MatrixReadOptions& options = {},
                          std::string* bytes = nullptr);

}  // namespace tavrion
