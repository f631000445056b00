// Reading a matrix file: toml++ turns the bytes into a tree of values with their positions,
// and this file checks every value against what a matrix needs, in one place, in the order
// values, designated, reading, connectives, formulas. The first error ends the reading.
//
// toml++ is used header-only and without exceptions (parse results, never throws), through
// TomlSource.h, which the calculus reader shares. A formula's error is told at the character of its
// text, found by walking the string's spelling in the file (quotes, escapes, line-ending
// backslashes) from where toml++ says it begins. Should that walk not give back the string toml++
// decoded, the error falls back to the string's opening quote rather than pointing at a wrong
// character.
#include "MatrixFile.h"

#include "TomlSource.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "InputFile.h"
#include "PlainText.h"

namespace tavrion {

namespace {

using toml_source::InFileOrder;
using toml_source::Position;

// The checks of one file; the first failure is kept as the message.
class MatrixReader {
 public:
  MatrixReader(std::string_view bytes, std::string_view file, const MatrixReadOptions& options)
      : bytes_(bytes), file_(file), options_(options) {}

  MatrixRead Read() {
    MatrixRead read;
    toml::parse_result parsed = toml::parse(bytes_, std::string_view(file_));
    if (!parsed) {
      const toml::parse_error& error = parsed.error();
      read.Error = At(Position(error.source().begin), std::string(error.description()));
      return read;
    }
    Matrix matrix;
    if (ReadMatrix(parsed.table(), matrix)) {
      read.Value = std::move(matrix);
    } else {
      read.Error = std::move(error_);
    }
    return read;
  }

 private:
  InputError At(FilePosition position, const std::string& message) const {
    InputError error;
    error.File = std::string(file_);
    error.Line = position.Line;
    error.Column = position.Column;
    error.What = message;
    return error;
  }

  bool Fail(FilePosition position, const std::string& message) {
    error_ = At(position, message);
    return false;
  }
  bool Fail(const toml::node& node, const std::string& message) {
    return Fail(Position(node), message);
  }

  bool ReadMatrix(const toml::table& root, Matrix& matrix) {
    for (const auto& [key, node] : InFileOrder(root)) {
      const std::string_view name = key->str();
      const bool known = name == "values" || name == "designated" || name == "reading" ||
                         name == "connectives" || name == "formula" || name == "rule" ||
                         (options_.AllowDemands && name == "modus_ponens");
      if (!known) {
        return Fail(Position(key->source().begin), "unknown key '" + Printable(name) + "'");
      }
    }
    if (options_.TablesFrom != nullptr) {
      return ReadTablesFrom(*options_.TablesFrom, root, matrix) && ReadReading(root, matrix) &&
             ReadModusPonens(root, matrix) && ReadFormulas(root, matrix) && ReadRules(root, matrix);
    }
    return ReadValues(root, matrix) && ReadDesignated(root, matrix) && ReadReading(root, matrix) &&
           ReadModusPonens(root, matrix) && ReadConnectives(root, matrix) &&
           ReadFormulas(root, matrix) && ReadRules(root, matrix);
  }

  static bool IsValueName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
  }

  bool ReadValueNames(const toml::array& list, Matrix& matrix) {
    if (list.size() < static_cast<size_t>(kMinValues) ||
        list.size() > static_cast<size_t>(kMaxValues)) {
      return Fail(list, "'values' names " + std::to_string(list.size()) +
                            (list.size() == 1 ? " value" : " values") + "; a matrix has 2 to 16");
    }
    for (const toml::node& entry : list) {
      const toml::value<std::string>* name = entry.as_string();
      if (name == nullptr || !IsValueName(name->get())) {
        return Fail(entry, "a value's name must be a word of letters and digits");
      }
      if (std::find(names_.begin(), names_.end(), name->get()) != names_.end()) {
        return Fail(entry, "the value name '" + name->get() + "' is given twice");
      }
      names_.push_back(name->get());
    }
    matrix.ValueNames = names_;
    return true;
  }

  // The values and tables of an interpretation in place of the file's, each function the table
  // of the connective of its name; its designated set, or the file's when it has none.
  bool ReadTablesFrom(const LadrInterpretation& tables, const toml::table& root, Matrix& matrix) {
    values_ = tables.Values;
    matrix.Values = tables.Values;
    matrix.Syntax = FormulaSyntax::Known();
    matrix.Entries.assign(kKnownConnectives, {});
    for (const LadrFunction& function : tables.Functions) {
      if (!TakeTable(tables, function, matrix)) {
        return false;
      }
    }
    if (tables.Designated) {
      matrix.Designated = *tables.Designated;
      return true;
    }
    return ReadDesignated(root, matrix);
  }

  bool TakeTable(const LadrInterpretation& tables, const LadrFunction& function, Matrix& matrix) {
    for (size_t c = 0; c < kConnectiveCount; ++c) {
      const auto connective = static_cast<Connective>(c);
      if (function.Name != LadrFunctionName(connective)) {
        continue;
      }
      const int needed = IsUnary(connective) ? 1 : 2;
      if (function.Arity != needed) {
        error_ = tables.At(function, "the function " + function.Name + " is the table of '" +
                                         std::string(ConnectiveSymbol(connective)) +
                                         "' and takes " + std::to_string(needed) +
                                         (needed == 1 ? " argument" : " arguments"));
        return false;
      }
      for (const TruthValue value : function.Table) {
        matrix.Entries[c].push_back(static_cast<ValueSet>(1U << value));
      }
      return true;
    }
    error_ = tables.At(function, "unknown function '" + Printable(function.Name) +
                                     "'; the tables are the functions i(_,_) for '->', n(_) "
                                     "for '~', k(_,_) for '&' and a(_,_) for 'v'");
    return false;
  }

  bool ReadValues(const toml::table& root, Matrix& matrix) {
    const toml::node* node = root.get("values");
    if (node == nullptr) {
      return Fail(FilePosition{},
                  "missing 'values', the number of truth values (2 to 16) or their names");
    }
    if (const toml::array* list = node->as_array()) {
      if (!ReadValueNames(*list, matrix)) {
        return false;
      }
      values_ = static_cast<int>(names_.size());
    } else {
      const toml::value<int64_t>* values = node->as_integer();
      if (values == nullptr || values->get() < kMinValues || values->get() > kMaxValues) {
        return Fail(*node,
                    "'values' must be a whole number from 2 to 16, or a list of the values' names");
      }
      values_ = static_cast<int>(values->get());
    }
    matrix.Values = values_;
    return true;
  }

  std::string Range() const {
    std::string range = "0 to " + std::to_string(values_ - 1);
    if (!names_.empty()) {
      range += " or a name of one";
    }
    return range;
  }

  // A truth value of this matrix, by number or by name, or false with the error told. `what`
  // names the value with an article ("an entry"), `noun` without ("entry").
  bool ReadValue(const toml::node& node, const std::string& what, const std::string& noun,
                 int& value) {
    if (const toml::value<std::string>* name = node.as_string();
        name != nullptr && !names_.empty()) {
      const auto found = std::find(names_.begin(), names_.end(), name->get());
      if (found == names_.end()) {
        return Fail(node, "unknown value name '" + Printable(name->get()) + "'");
      }
      value = static_cast<int>(found - names_.begin());
      return true;
    }
    const toml::value<int64_t>* integer = node.as_integer();
    if (integer == nullptr) {
      return Fail(node, what + " must be a truth value, " + Range());
    }
    if (integer->get() < 0 || integer->get() >= values_) {
      return Fail(node, noun + " " + std::to_string(integer->get()) + " is not a truth value (" +
                            Range() + ")");
    }
    value = static_cast<int>(integer->get());
    return true;
  }

  std::string Named(int value) const {
    return names_.empty() ? std::to_string(value) : names_[static_cast<size_t>(value)];
  }

  bool ReadDesignated(const toml::table& root, Matrix& matrix) {
    const toml::node* node = root.get("designated");
    if (node == nullptr) {
      return Fail(FilePosition{}, "missing 'designated', the list of designated values");
    }
    const toml::array* list = node->as_array();
    if (list == nullptr) {
      return Fail(*node, "'designated' must be a list of truth values, " + Range());
    }
    if (list->empty()) {
      return Fail(*node, "'designated' names no value; a matrix needs at least one");
    }
    for (const toml::node& entry : *list) {
      int value = 0;
      if (!ReadValue(entry, "a designated value", "designated value", value)) {
        return false;
      }
      if (Contains(matrix.Designated, value)) {
        return Fail(entry, "designated value " + Named(value) + " is listed twice");
      }
      matrix.Designated = static_cast<ValueSet>(matrix.Designated | (1U << value));
    }
    return true;
  }

  bool ReadReading(const toml::table& root, Matrix& matrix) {
    const toml::node* node = root.get("reading");
    if (node == nullptr) {
      return true;
    }
    const toml::value<std::string>* reading = node->as_string();
    if (reading != nullptr && reading->get() == ReadingName(Reading::Standard)) {
      matrix.FormulaReading = Reading::Standard;
    } else if (reading != nullptr && reading->get() == ReadingName(Reading::FirstConnective)) {
      matrix.FormulaReading = Reading::FirstConnective;
    } else {
      return Fail(*node, R"('reading' must be "standard" or "first-connective")");
    }
    reading_ = matrix.FormulaReading;
    return true;
  }

  bool ReadModusPonens(const toml::table& root, Matrix& matrix) {
    const toml::node* node = root.get("modus_ponens");
    if (node == nullptr) {
      return true;
    }
    const toml::value<std::string>* demand = node->as_string();
    if (demand != nullptr && demand->get() == "require") {
      matrix.ModusPonens = ModusPonensDemand::Require;
    } else if (demand != nullptr && demand->get() == "ignore") {
      matrix.ModusPonens = ModusPonensDemand::Ignore;
    } else {
      return Fail(*node, R"('modus_ponens' must be "require" or "ignore")");
    }
    return true;
  }

  // One entry of a table: a fixed value, or with open entries allowed "?" or a list.
  bool ReadEntry(const toml::node& node, ValueSet& allowed) {
    const toml::value<std::string>* text = node.as_string();
    const toml::array* list = node.as_array();
    const bool open = list != nullptr || (text != nullptr && text->get() == "?");
    if (!options_.AllowOpenEntries && open) {
      return Fail(node,
                  "an open entry (\"?\" or a list of values) cannot be checked; every entry "
                  "must be a truth value, " +
                      Range() + " (tavrion-batch search finds the completions of open entries)");
    }
    if (text != nullptr && (text->get() == "?" || names_.empty())) {
      if (text->get() != "?") {
        return Fail(node, "an open entry is written \"?\"");
      }
      allowed = AllValues(values_);
      return true;
    }
    if (list != nullptr) {
      return ReadValueList(*list, allowed);
    }
    int value = 0;
    if (!ReadValue(node, "an entry", "entry", value)) {
      return false;
    }
    allowed = static_cast<ValueSet>(1U << value);
    return true;
  }

  bool ReadValueList(const toml::array& list, ValueSet& allowed) {
    if (list.empty()) {
      return Fail(list, "an open entry needs at least one value");
    }
    allowed = 0;
    for (const toml::node& entry : list) {
      int value = 0;
      if (!ReadValue(entry, "an entry", "entry", value)) {
        return false;
      }
      if (Contains(allowed, value)) {
        return Fail(entry, "value " + Named(value) + " is listed twice");
      }
      allowed = static_cast<ValueSet>(allowed | (1U << value));
    }
    return true;
  }

  // A list of exactly `values_` entries (one table row, or the negation table).
  bool ReadRow(const toml::node& node, const std::string& what, std::vector<ValueSet>& entries) {
    const toml::array* list = node.as_array();
    const std::string needed = std::to_string(values_) + " entries";
    if (list == nullptr) {
      return Fail(node, what + " must be a list of " + needed);
    }
    if (list->size() != static_cast<size_t>(values_)) {
      return Fail(node, what + " has " + std::to_string(list->size()) + " entries, not " +
                            std::to_string(values_));
    }
    for (const toml::node& entry : *list) {
      ValueSet allowed = 0;
      if (!ReadEntry(entry, allowed)) {
        return false;
      }
      entries.push_back(allowed);
    }
    return true;
  }

  // A list of `values_` rows, each a list of `values_` entries.
  bool ReadRows(const toml::node& node, const std::string& name, std::vector<ValueSet>& entries) {
    const toml::array* rows = node.as_array();
    if (rows == nullptr || (!rows->empty() && !(*rows)[0].is_array())) {
      const std::string n = std::to_string(values_);
      return Fail(node,
                  name + " must be a list of " + n + " rows, each a list of " + n + " entries");
    }
    if (rows->size() != static_cast<size_t>(values_)) {
      return Fail(node, name + " has " + std::to_string(rows->size()) + " rows, not " +
                            std::to_string(values_));
    }
    for (size_t row = 0; row < rows->size(); ++row) {
      if (!ReadRow((*rows)[row], "row " + std::to_string(row) + " of " + name, entries)) {
        return false;
      }
    }
    return true;
  }

  // A table of `arity` operands, row-major as in TableSet.
  bool ReadTable(const toml::node& node, int arity, const std::string& name,
                 std::vector<ValueSet>& entries) {
    if (arity == 0) {
      ValueSet allowed = 0;
      if (!ReadEntry(node, allowed)) {
        return false;
      }
      entries.push_back(allowed);
      return true;
    }
    if (arity == 1) {
      return ReadRow(node, name, entries);
    }
    if (arity == 2) {
      return ReadRows(node, name, entries);
    }
    const toml::array* blocks = node.as_array();
    const std::string n = std::to_string(values_);
    if (blocks == nullptr || (!blocks->empty() && !(*blocks)[0].is_array())) {
      return Fail(node, name + " must be a list of " + n + " blocks, each of " + n + " rows of " +
                            n + " entries");
    }
    if (blocks->size() != static_cast<size_t>(values_)) {
      return Fail(node, name + " has " + std::to_string(blocks->size()) + " blocks, not " + n);
    }
    for (size_t block = 0; block < blocks->size(); ++block) {
      if (!ReadRows((*blocks)[block], "block " + std::to_string(block) + " of " + name, entries)) {
        return false;
      }
    }
    return true;
  }

  // Whether a node has the shape of a table of `arity` operands.
  bool Fits(const toml::node& node, int arity) const {
    const toml::array* list = node.as_array();
    if (arity == 0) {
      return list == nullptr ||
             (options_.AllowOpenEntries &&
              std::none_of(list->begin(), list->end(),
                           [](const toml::node& entry) { return entry.is_array(); }));
    }
    return list != nullptr && list->size() == static_cast<size_t>(values_) &&
           std::all_of(list->begin(), list->end(),
                       [&](const toml::node& entry) { return Fits(entry, arity - 1); });
  }

  // The arity of a table of the file's own: the largest that its shape fits; else the nesting
  // of its first entries, so that the reading tells what is wrong.
  std::optional<int> ArityOf(const toml::node& node, const std::string& name) {
    for (int arity = kMaxArity; arity >= 0; --arity) {
      if (Fits(node, arity)) {
        return arity;
      }
    }
    int depth = 0;
    for (const toml::node* at = &node; at->is_array() && !at->as_array()->empty();
         at = &(*at->as_array())[0]) {
      ++depth;
    }
    const int open_lists = options_.AllowOpenEntries ? 1 : 0;
    if (depth > kMaxArity + open_lists) {
      Fail(node, name + " is nested " + std::to_string(depth) +
                     " lists deep; a connective takes at most 3 operands");
      return std::nullopt;
    }
    return std::min(depth, kMaxArity);
  }

  // What a key of [connectives] declares: a known connective, or one of the file's own.
  static bool IsSymbolKey(std::string_view key) {
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '(' || c == ')' ||
               c == ',' || byte < 0x20 || byte == 0x7f);
    });
  }
  static bool IsWordKey(std::string_view key) {
    return !key.empty() && key[0] >= 'a' && key[0] <= 'z' &&
           std::all_of(key.begin(), key.end(), [](char c) {
             return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
           });
  }

  // The checks of a key of the file's own before its table is read; false with the error told.
  bool CheckOwnKey(const toml::key& key, const Matrix& matrix) {
    const std::string_view name = key.str();
    const FilePosition at = Position(key.source().begin);
    for (const ConnectiveAlias& alias : kConnectiveAliases) {
      if (name == alias.Spelling) {
        return Fail(at, "'" + std::string(name) + "' is another spelling of '" +
                            std::string(ConnectiveSymbol(alias.Means)) + "'; give its table as \"" +
                            std::string(ConnectiveSymbol(alias.Means)) + "\"");
      }
    }
    if (!name.empty() && name[0] >= 'A' && name[0] <= 'Z') {
      return Fail(at, "the connective '" + Printable(name) +
                          "' clashes with the variables, which begin with a capital letter");
    }
    if (!IsSymbolKey(name) && !IsWordKey(name)) {
      return Fail(at, "'" + Printable(name) +
                          "' cannot name a connective: a connective is a symbol (characters "
                          "other than letters, digits, blanks, parentheses and commas, such "
                          "as \"<->\") or a lower-case word (such as \"box\")");
    }
    if (matrix.Syntax.Connectives.size() >= kMaxConnectives) {
      return Fail(at, "more than " + std::to_string(kMaxConnectives) +
                          " connectives; a file may declare " +
                          std::to_string(kMaxConnectives - kKnownConnectives) + " of its own");
    }
    return true;
  }

  // binds, group and arity of an inline table, after its table.
  bool ReadNotation(const toml::table& spec, ConnectiveSyntax& syntax, const std::string& name) {
    const toml::node* binds = spec.get("binds");
    const toml::node* group = spec.get("group");
    const bool infix = syntax.Form == Notation::Infix;
    if (!infix && (binds != nullptr || group != nullptr)) {
      return Fail(binds != nullptr ? *binds : *group,
                  "'binds' and 'group' are for a symbol of two operands, written between them; " +
                      name + " is not one");
    }
    if (!infix) {
      return true;
    }
    if (binds == nullptr) {
      return Fail(spec, name +
                            " is written between its two operands and needs 'binds', a whole "
                            "number (larger binds tighter: '&' 3, 'v' 2, '->' 1)");
    }
    const toml::value<int64_t>* number = binds->as_integer();
    if (number == nullptr || number->get() < 0 || number->get() > 1000) {
      return Fail(*binds, "'binds' must be a whole number from 0 to 1000");
    }
    syntax.Binds = static_cast<int>(number->get());
    if (group != nullptr) {
      const toml::value<std::string>* word = group->as_string();
      if (word == nullptr || (word->get() != "left" && word->get() != "right")) {
        return Fail(*group, R"('group' must be "left" or "right")");
      }
      syntax.GroupsRight = word->get() == "right";
    }
    return true;
  }

  // ladr_name = "eqv": the function that the LADR and TPTP outputs name the connective's table.
  bool ReadLadrName(const toml::table& spec, const Matrix& matrix, ConnectiveSyntax& syntax) {
    const toml::node* node = spec.get("ladr_name");
    if (node == nullptr) {
      return true;
    }
    const toml::value<std::string>* name = node->as_string();
    const std::string word = name == nullptr ? std::string() : name->get();
    const auto numbered = [&](char letter) {
      return word.size() > 1 && word[0] == letter &&
             word.find_first_not_of("0123456789", 1) == std::string::npos;
    };
    const bool plain = !word.empty() && word[0] >= 'a' && word[0] <= 'z' &&
                       std::all_of(word.begin(), word.end(), [](char c) {
                         return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
                       });
    if (!plain || word == "i" || word == "n" || word == "k" || word == "a" || word == "d" ||
        numbered('v') || numbered('c')) {
      return Fail(*node,
                  "'ladr_name' must be a lower-case word of letters, digits and _ that the "
                  "outputs do not give otherwise (not i, n, k, a, d, v0, v1, ... or c0, c1, ...)");
    }
    for (const ConnectiveSyntax& other : matrix.Syntax.Connectives) {
      if (other.LadrName == word || (other.LadrName.empty() && other.Symbol == word)) {
        return Fail(*node, "'ladr_name' \"" + word + "\" names another connective's table");
      }
    }
    syntax.LadrName = word;
    return true;
  }

  // Two infix connectives that bind alike must group alike, or A op B op' C has no reading.
  bool CheckGrouping(const Matrix& matrix, const ConnectiveSyntax& syntax, const toml::node& at) {
    for (const ConnectiveSyntax& other : matrix.Syntax.Connectives) {
      if (other.Form == Notation::Infix && other.Binds == syntax.Binds &&
          other.GroupsRight != syntax.GroupsRight) {
        return Fail(at, "'" + Printable(syntax.Symbol) + "' binds " + std::to_string(syntax.Binds) +
                            " as '" + Printable(other.Symbol) +
                            "' does but groups the other way; connectives that bind alike must "
                            "group alike");
      }
    }
    return true;
  }

  // The table of a connective given as { table = ..., ... }, its keys checked; or the node
  // itself. Null with the error told.
  const toml::node* TableOf(const toml::node& node, const std::string& symbol, bool known) {
    const toml::table* spec = node.as_table();
    if (spec == nullptr) {
      return &node;
    }
    for (const auto& [inner, value] : InFileOrder(*spec)) {
      const std::string_view word = inner->str();
      if (known && word != "table") {
        Fail(Position(inner->source().begin),
             "'" + symbol + "' binds and groups as it always does; it takes only a 'table'");
        return nullptr;
      }
      if (word != "table" && word != "binds" && word != "group" && word != "arity" &&
          word != "ladr_name") {
        Fail(Position(inner->source().begin),
             "unknown key '" + Printable(word) + "' in the connective '" + symbol +
                 "'; it may have table, binds, group, arity and ladr_name");
        return nullptr;
      }
    }
    const toml::node* table = spec->get("table");
    if (table == nullptr) {
      Fail(*spec, "the connective '" + symbol + "' needs a 'table'");
    }
    return table;
  }

  // The arity and notation of a connective of the file's own; false with the error told.
  bool ReadShape(const toml::key& key, const toml::node& node, const toml::node& table,
                 ConnectiveSyntax& syntax) {
    const std::string quoted = "'" + Printable(syntax.Symbol) + "'";
    const toml::table* spec = node.as_table();
    std::optional<int> arity;
    if (const toml::node* given = spec != nullptr ? spec->get("arity") : nullptr) {
      const toml::value<int64_t>* number = given->as_integer();
      if (number == nullptr || number->get() < 0 || number->get() > kMaxArity) {
        return Fail(*given, "'arity' must be 0, 1, 2 or 3");
      }
      arity = static_cast<int>(number->get());
    } else if (!(arity = ArityOf(table, "the table of " + quoted))) {
      return false;
    }
    syntax.Arity = *arity;
    if (IsWordKey(syntax.Symbol)) {
      syntax.Form = Notation::Function;
      return true;
    }
    if (syntax.Arity == 3) {
      return Fail(Position(key.source().begin),
                  quoted +
                      " takes 3 operands, so it is written as a function and needs a lower-case "
                      "word for its name, such as \"maj\"");
    }
    constexpr std::array<Notation, 3> kForms = {Notation::Constant, Notation::Prefix,
                                                Notation::Infix};
    syntax.Form = kForms[static_cast<size_t>(syntax.Arity)];
    return true;
  }

  // A connective of the file's own: `"<->" = { table = ..., binds = 1, group = "right" }`, or
  // its table alone.
  bool ReadOwnConnective(const toml::key& key, const toml::node& node, Matrix& matrix) {
    if (!CheckOwnKey(key, matrix)) {
      return false;
    }
    ConnectiveSyntax syntax;
    syntax.Symbol = std::string(key.str());
    const std::string quoted = "'" + Printable(syntax.Symbol) + "'";
    const toml::node* table = TableOf(node, Printable(syntax.Symbol), false);
    if (table == nullptr || !ReadShape(key, node, *table, syntax)) {
      return false;
    }
    std::vector<ValueSet> entries;
    if (!ReadTable(*table, syntax.Arity, "the table of " + quoted, entries)) {
      return false;
    }
    if (const toml::table* spec = node.as_table()) {
      if (!ReadNotation(*spec, syntax, quoted) || !ReadLadrName(*spec, matrix, syntax)) {
        return false;
      }
    } else if (syntax.Form == Notation::Infix) {
      return Fail(node, quoted +
                            " is written between its two operands and needs 'binds': write it "
                            "as { table = [...], binds = N }");
    }
    if (!CheckGrouping(matrix, syntax, node)) {
      return false;
    }
    matrix.Syntax.Connectives.push_back(std::move(syntax));
    matrix.Entries.push_back(std::move(entries));
    return true;
  }

  // A known connective's table, alone or as { table = ... }.
  bool ReadKnownConnective(Connective connective, const toml::node& node, Matrix& matrix) {
    const std::string symbol(ConnectiveSymbol(connective));
    const toml::node* table = TableOf(node, symbol, true);
    if (table == nullptr) {
      return false;
    }
    return ReadTable(*table, IsUnary(connective) ? 1 : 2, "the table of '" + symbol + "'",
                     matrix.Entries[Index(connective)]);
  }

  bool ReadConnectives(const toml::table& root, Matrix& matrix) {
    matrix.Syntax = FormulaSyntax::Known();
    matrix.Entries.assign(kKnownConnectives, {});
    const toml::node* node = root.get("connectives");
    if (node == nullptr) {
      return true;
    }
    const toml::table* connectives = node->as_table();
    if (connectives == nullptr) {
      return Fail(*node, "'connectives' must be a table of connective tables");
    }
    std::vector<FilePosition> own;  // where the file's own connectives are declared
    for (const auto& [key, table] : InFileOrder(*connectives)) {
      std::optional<Connective> connective;
      for (size_t c = 0; c < kKnownConnectives; ++c) {
        if (key->str() == ConnectiveSymbol(static_cast<Connective>(c))) {
          connective = static_cast<Connective>(c);
        }
      }
      const bool read = connective ? ReadKnownConnective(*connective, *table, matrix)
                                   : ReadOwnConnective(*key, *table, matrix);
      if (!read) {
        return false;
      }
      if (!connective) {
        own.push_back(Position(key->source().begin));
      }
    }
    return CheckSymbolsApart(matrix, own);
  }

  // Whether `text` is a run of two or more of `spellings` (other than itself).
  static bool Splits(std::string_view text, const std::vector<std::string>& spellings) {
    std::vector<bool> reached(text.size() + 1, false);  // a run ends after i bytes
    reached[0] = true;
    for (size_t i = 0; i < text.size(); ++i) {
      for (const std::string& spelling : spellings) {
        if (reached[i] && spelling != text && text.substr(i).starts_with(spelling)) {
          reached[i + spelling.size()] = true;
        }
      }
    }
    return reached[text.size()];
  }

  // A symbol that the other symbols spell in pieces ("~~" is "~" twice) would change what a
  // text means that uses them side by side: it clashes with them.
  bool CheckSymbolsApart(const Matrix& matrix, const std::vector<FilePosition>& own) {
    std::vector<std::string> symbols;
    for (const ConnectiveSyntax& syntax : matrix.Syntax.Connectives) {
      if (!IsWordKey(syntax.Symbol)) {
        symbols.push_back(syntax.Symbol);
      }
    }
    for (const ConnectiveAlias& alias : kConnectiveAliases) {
      symbols.emplace_back(alias.Spelling);
    }
    for (size_t c = kKnownConnectives; c < matrix.Syntax.Connectives.size(); ++c) {
      const std::string& symbol = matrix.Syntax.Connectives[c].Symbol;
      if (!IsWordKey(symbol) && Splits(symbol, symbols)) {
        return Fail(own[c - kKnownConnectives],
                    "the connective '" + Printable(symbol) +
                        "' clashes with the others: they spell it in pieces, so a text that "
                        "writes them side by side could not be read");
      }
    }
    return true;
  }

  // Each table of the array `key` ([[formula]], [[rule]]) read by `read` into `items`.
  template <typename Item, typename Reader>
  bool ReadArrayOfTables(const toml::table& root, std::string_view key, std::vector<Item>& items,
                         Reader&& read) {
    const toml::node* node = root.get(key);
    if (node == nullptr) {
      return true;
    }
    const std::string wrong = "'" + std::string(key) +
                              "' must be an array of tables, each headed [[" + std::string(key) +
                              "]]";
    const toml::array* array = node->as_array();
    if (array == nullptr) {
      return Fail(*node, wrong);
    }
    for (const toml::node& entry : *array) {
      const toml::table* table = entry.as_table();
      if (table == nullptr) {
        return Fail(entry, wrong);
      }
      Item item;
      if (!read(*table, item)) {
        return false;
      }
      items.push_back(std::move(item));
    }
    return true;
  }

  bool ReadFormulas(const toml::table& root, Matrix& matrix) {
    return ReadArrayOfTables(root, "formula", matrix.Formulas,
                             [&](const toml::table& table, MatrixFormula& formula) {
                               return ReadFormula(table, matrix, formula);
                             });
  }

  bool ReadDemand(const toml::table& table, MatrixFormula& formula) {
    const toml::node* demand = table.get("require");
    if (demand == nullptr) {
      return true;
    }
    const toml::value<std::string>* word = demand->as_string();
    if (word != nullptr && word->get() == "hold") {
      formula.Require = Demand::Hold;
    } else if (word != nullptr && word->get() == "fail") {
      formula.Require = Demand::Fail;
    } else {
      return Fail(*demand, R"('require' must be "hold" or "fail")");
    }
    return true;
  }

  // Checks that the keys of a [[formula]] or [[rule]] are among `known`.
  bool KnownKeys(const toml::table& table, std::initializer_list<std::string_view> known,
                 const std::string& where) {
    for (const auto& [key, node] : InFileOrder(table)) {
      const std::string_view name = key->str();
      if (std::find(known.begin(), known.end(), name) == known.end()) {
        return Fail(Position(key->source().begin),
                    "unknown key '" + Printable(name) + "' in a " + where);
      }
    }
    return true;
  }

  bool ReadFormula(const toml::table& table, const Matrix& matrix, MatrixFormula& formula) {
    if (!KnownKeys(table,
                   options_.AllowDemands
                       ? std::initializer_list<std::string_view>{"name", "text", "require"}
                       : std::initializer_list<std::string_view>{"name", "text"},
                   "[[formula]]")) {
      return false;
    }
    const toml::node* text_node = table.get("text");
    if (text_node == nullptr) {
      return Fail(table, "a [[formula]] needs a 'text'");
    }
    const toml::value<std::string>* text = text_node->as_string();
    if (text == nullptr) {
      return Fail(*text_node, "'text' must be a string");
    }
    formula.Text = text->get();
    formula.Position = Position(*text_node);
    if (const toml::node* name = table.get("name")) {
      if (!name->is_string()) {
        return Fail(*name, "'name' must be a string");
      }
      formula.Name = name->as_string()->get();
    } else {
      formula.Name = formula.Text;
    }
    if (!ReadDemand(table, formula)) {
      return false;
    }
    std::optional<CompiledFormula> compiled = Compile(*text_node, formula.Text, matrix);
    if (!compiled) {
      return false;
    }
    formula.Formula = std::move(*compiled);
    const std::optional<uint64_t> rows = Rows(*text_node, formula.Text, formula.Formula);
    if (!rows) {
      return false;
    }
    formula.Rows = *rows;
    return true;
  }

  // A formula text of the file read and compiled; nullopt with the error told at its character.
  std::optional<CompiledFormula> Compile(const toml::node& node, const std::string& text,
                                         const Matrix& matrix) {
    FormulaParse parse = ParseFormula(text, reading_, matrix.Syntax, options_.Limits);
    if (!parse.Ok()) {
      Fail(InText(node, text, parse.Error.Offset), parse.Error.What);
      return std::nullopt;
    }
    std::optional<size_t> missing;
    std::string missing_symbol;
    for (size_t c = 0; c < kKnownConnectives; ++c) {
      const std::optional<size_t> use = parse.Value->FirstUse(c);
      if (use && !matrix.Has(c) && (!missing || *use < *missing)) {
        missing = use;
        missing_symbol = matrix.Symbol(c);
      }
    }
    if (missing) {
      const std::string where =
          options_.TablesFrom == nullptr ? std::string("[connectives]") : options_.TablesFrom->File;
      Fail(InText(node, text, *missing), "no table for '" + missing_symbol + "' in " + where);
      return std::nullopt;
    }
    return std::move(parse.Value);
  }

  // The rows of a truth table over a formula's variables, or nullopt with the error told.
  std::optional<uint64_t> Rows(const toml::node& node, const std::string& text,
                               const CompiledFormula& formula) {
    const size_t variables = formula.Variables().size();
    const std::optional<uint64_t> rows = RowCount(values_, variables, options_.MaxRows);
    if (!rows) {
      Fail(InText(node, text, 0),
           "the truth table of this " + std::string(text.empty() ? "rule" : "formula") +
               " would need " + std::to_string(values_) + "^" + std::to_string(variables) + " = " +
               DecimalProduct(std::vector<int>(variables, values_)) +
               " rows, more than the limit of " + std::to_string(options_.MaxRows));
    }
    return rows;
  }

  bool ReadRules(const toml::table& root, Matrix& matrix) {
    return ReadArrayOfTables(
        root, "rule", matrix.Rules,
        [&](const toml::table& table, MatrixRule& rule) { return ReadRule(table, matrix, rule); });
  }

  // One formula text of a rule, its node kept for the positions of errors.
  struct RuleText {
    const toml::node* Node;
    std::string Text;
  };

  bool ReadRuleTexts(const toml::table& table, std::vector<RuleText>& texts) {
    const toml::node* premises = table.get("premises");
    const toml::node* conclusion = table.get("conclusion");
    if (premises == nullptr || conclusion == nullptr) {
      return Fail(table, "a [[rule]] needs 'premises', a list of formulas, and a 'conclusion'");
    }
    const toml::array* list = premises->as_array();
    if (list == nullptr) {
      return Fail(*premises, "'premises' must be a list of formula texts");
    }
    for (const toml::node& premise : *list) {
      if (!premise.is_string()) {
        return Fail(premise, "a premise must be a formula text, a string");
      }
      texts.push_back({&premise, premise.as_string()->get()});
    }
    if (!conclusion->is_string()) {
      return Fail(*conclusion, "'conclusion' must be a formula text, a string");
    }
    texts.push_back({conclusion, conclusion->as_string()->get()});
    return true;
  }

  bool ReadRule(const toml::table& table, const Matrix& matrix, MatrixRule& rule) {
    std::vector<RuleText> texts;
    if (!KnownKeys(table, {"name", "premises", "conclusion"}, "[[rule]]") ||
        !ReadRuleTexts(table, texts)) {
      return false;
    }
    rule.Position = Position(table);
    std::vector<CompiledFormula> compiled;
    for (const RuleText& text : texts) {
      std::optional<CompiledFormula> formula = Compile(*text.Node, text.Text, matrix);
      if (!formula) {
        return false;
      }
      compiled.push_back(std::move(*formula));
    }
    std::vector<const CompiledFormula*> all;
    all.reserve(compiled.size());
    for (const CompiledFormula& formula : compiled) {
      all.push_back(&formula);
    }
    const std::vector<std::string> variables = MergeVariables(all);
    for (CompiledFormula& formula : compiled) {
      formula = *formula.OverVariables(variables);
    }
    const std::optional<uint64_t> rows = Rows(*texts.back().Node, "", compiled.back());
    if (!rows) {
      return false;
    }
    rule.Rows = *rows;
    for (size_t i = 0; i + 1 < texts.size(); ++i) {
      rule.PremiseTexts.push_back(texts[i].Text);
      rule.Premises.push_back(std::move(compiled[i]));
    }
    rule.ConclusionText = texts.back().Text;
    rule.Conclusion = std::move(compiled.back());
    if (const toml::node* name = table.get("name")) {
      if (!name->is_string()) {
        return Fail(*name, "'name' must be a string");
      }
      rule.Name = name->as_string()->get();
    } else {
      rule.Name = RuleName(rule);
    }
    return true;
  }

  // The name of a rule that the file does not name: "A, A -> B / B".
  static std::string RuleName(const MatrixRule& rule) {
    std::string name;
    for (const std::string& premise : rule.PremiseTexts) {
      name += (name.empty() ? "" : ", ") + premise;
    }
    return name + (name.empty() ? "/ " : " / ") + rule.ConclusionText;
  }

  // The position of a byte of a string's value in the file.
  FilePosition InText(const toml::node& node, std::string_view value, size_t offset) const {
    return toml_source::InText(bytes_, node, value, offset);
  }

  std::string_view bytes_;
  std::string_view file_;
  const MatrixReadOptions& options_;
  InputError error_;
  int values_ = 0;
  std::vector<std::string> names_;
  Reading reading_ = Reading::Standard;
};

}  // namespace

MatrixRead ParseMatrix(std::string_view bytes, std::string_view file,
                       const MatrixReadOptions& options) {
  if (bytes.size() > options.MaxFileBytes) {
    InputError error;
    error.File = std::string(file);
    error.What =
        "the file is larger than the limit of " + std::to_string(options.MaxFileBytes) + " bytes";
    return MatrixRead::Failure(std::move(error));
  }
  return MatrixReader(bytes, file, options).Read();
}

MatrixRead ReadMatrixFile(const std::string& path, const MatrixReadOptions& options,
                          std::string* bytes) {
  InputFile input(path, options.MaxFileBytes);
  std::string read_bytes;
  if (!input.ReadAll(read_bytes)) {
    MatrixRead read;
    read.Error = SourceError(input);
    return read;
  }
  MatrixRead read = ParseMatrix(read_bytes, input.Name(), options);
  if (bytes != nullptr) {
    *bytes = std::move(read_bytes);
  }
  return read;
}

}  // namespace tavrion
