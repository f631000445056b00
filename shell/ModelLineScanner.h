// The check of a model line of `tavrion-batch search --json` in one pass over its bytes, for
// merge, which reads millions of them: the line must be exactly what a JSON writer writes for
// its values (no spaces, each key once, numbers and strings in their one written form) and of
// the model line's shape, {"model":N,"connectives":{...},"formulas":[...]}, each formula an
// object with at least a string "name" and a boolean "valid". Then its number must be the one
// expected and its tables those of the model of a matrix: the model's entries come out in the
// order of the search, "->", "~", "&" and "v" first, then the file's own connectives.
//
//   tavrion::ModelLineScanner scanner;
//   int values = 0;                         // from the first model's first table
//   std::vector<uint8_t> key;
//   switch (scanner.Scan(line, 1, values, key)) { case ModelLineFault::None: ... }
//
// Nothing recurses on the depth of the input and no model allocates once the buffers have
// grown to the longest line's needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrion {

// What is wrong with a line, in the order the checks are made.
enum class ModelLineFault : uint8_t {
  None,
  Form,    // not a model line as search writes it
  Number,  // its "model" is not the number expected
  Tables,  // its tables are not a model's
};

class ModelLineScanner {
 public:
  // Scans `line` (without its end of line) for model `number`. `values` is the number of
  // values of the tables; 0 before the first model, which sets it from its first table.
  // On None, `key` holds the model's entries in search order.
  ModelLineFault Scan(std::string_view line, uint64_t number, int& values,
                      std::vector<uint8_t>& key);

  // Whether `text` is one JSON value in the form a JSON writer writes it, nested at most
  // `most_depth` arrays and objects deep.
  bool Canonical(std::string_view text, size_t most_depth);

 private:
  // A table of the line: its key as written (with the quotes), where its entries begin in
  // entries_ and how many, and its number of operands (-1: no table of the model's values).
  struct Table {
    std::string_view Key;
    size_t First = 0;
    size_t Count = 0;
    int Arity = -1;
  };

  const char* Value(const char* at, const char* end);
  const char* Begin(const char* at, const char* end, bool& value_next);
  const char* KeyEnd(const char* at, const char* end);
  const char* Continue(const char* at, const char* end, bool& value_next);
  bool Distinct(std::span<const std::string_view> keys);
  const std::string& TemplateFor(int values, int depth);
  const char* TableOfDepth(const char* at, const char* end, int values, int depth);
  const char* TableAt(const char* at, const char* end, int values, Table& table);
  const char* Tables(const char* at, const char* end, int& values);
  const char* Formulas(const char* at, const char* end);
  ModelLineFault Check(std::vector<uint8_t>& key) const;

  // The generic scan: the arrays and objects open, the keys of the open objects, where each
  // object's keys begin among them, the last key of the outermost object.
  std::vector<char> open_;
  std::vector<std::string_view> keys_;
  std::vector<size_t> key_starts_;
  std::string_view top_key_;
  size_t most_depth_ = std::numeric_limits<size_t>::max();
  size_t top_items_ = 0;        // the entries of an outermost array
  bool name_string_ = false;    // of an outermost object: a string "name"
  bool valid_boolean_ = false;  // and a boolean "valid"
  std::vector<std::string_view> sorted_;

  std::vector<Table> tables_;
  std::vector<std::string_view> table_keys_;
  std::vector<uint8_t> entries_;
  // The written form of a table of each depth for `template_values_` values, '_' for each entry.
  int template_values_ = 0;
  std::vector<std::string> templates_;
  std::vector<size_t> leaves_;  // the entries of a table of each depth
};

}  // namespace tavrion
