// Reading a matrix file: toml++ turns the bytes into a tree of values with their positions,
// and this file checks every value against what a matrix needs, in one place, in the order
// values, designated, reading, connectives, formulas. The first error ends the reading.
//
// toml++ is used header-only and without exceptions (parse results, never throws); only this
// file includes it. A formula's error is told at the character of its text, found by walking
// the string's spelling in the file (quotes, escapes, line-ending backslashes) from where
// toml++ says it begins. Should that walk not give back the string toml++ decoded, the error
// falls back to the string's opening quote rather than pointing at a wrong character.
#include "MatrixFile.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace tavrion {

bool Matrix::IsFixed() const {
  return std::all_of(Entries.begin(), Entries.end(), [](const std::vector<ValueSet>& table) {
    return std::all_of(table.begin(), table.end(), [](ValueSet allowed) {
      return allowed != 0 && (allowed & (allowed - 1)) == 0;
    });
  });
}

MatrixTables::MatrixTables(const Matrix& matrix) : values_(matrix.Values) {
  for (size_t c = 0; c < kConnectiveCount; ++c) {
    for (const ValueSet allowed : matrix.Entries[c]) {
      int least = 0;
      while (least < kMaxValues && !Contains(allowed, least)) {
        ++least;
      }
      tables_[c].push_back(static_cast<TruthValue>(least));
    }
  }
}

TableSet MatrixTables::View() const {
  TableSet view;
  view.Values = values_;
  for (size_t c = 0; c < kConnectiveCount; ++c) {
    view.Tables[c] = tables_[c];
  }
  return view;
}

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// A name from the file, safe to print: control characters as \xNN.
std::string Printable(std::string_view text) {
  std::string printable;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      std::array<char, 8> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\x%02X", static_cast<unsigned>(byte));
      printable += escaped.data();
    } else {
      printable += c;
    }
  }
  return printable;
}

// The decimal digits of values^variables, however large.
std::string PowerText(int values, size_t variables) {
  std::vector<int> digits = {1};  // least significant first
  for (size_t i = 0; i < variables; ++i) {
    int carry = 0;
    for (int& digit : digits) {
      const int product = digit * values + carry;
      digit = product % 10;
      carry = product / 10;
    }
    for (; carry > 0; carry /= 10) {
      digits.push_back(carry % 10);
    }
  }
  std::string text;
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
    text += static_cast<char>('0' + *digit);
  }
  return text;
}

bool IsUtf8Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xc0U) == 0x80;
}

// Appends a code point as UTF-8.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

// Walks the spelling of one TOML string in the file and gives, for each byte of its value, the
// line and column it was written at (an escape's bytes at its backslash), and one more for the
// closing quote. Empty when the walk does not give back `value`.
class StringSpelling {
 public:
  StringSpelling(std::string_view bytes, FilePosition start) : bytes_(bytes), here_(start) {}

  std::vector<FilePosition> Positions(std::string_view value) {
    if (!Seek() || !Walk()) {
      return {};
    }
    if (decoded_ != value) {
      return {};
    }
    positions_.push_back(here_);
    return std::move(positions_);
  }

 private:
  // Finds the byte at the start position.
  bool Seek() {
    uint32_t line = 1;
    size_t at = bytes_.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
    while (line < here_.Line && at < bytes_.size()) {
      if (bytes_[at++] == '\n') {
        ++line;
      }
    }
    for (uint32_t column = 1; column < here_.Column && at < bytes_.size(); ++column) {
      ++at;
      while (at < bytes_.size() && IsUtf8Continuation(bytes_[at])) {
        ++at;
      }
    }
    at_ = at;
    return at_ < bytes_.size() && (bytes_[at_] == '"' || bytes_[at_] == '\'');
  }

  bool StartsWith(std::string_view text) const { return bytes_.substr(at_).starts_with(text); }

  // Steps over one character of the file, keeping the line and column.
  void Step() {
    if (bytes_[at_] == '\n') {
      ++here_.Line;
      here_.Column = 1;
    } else {
      ++here_.Column;
    }
    ++at_;
    while (at_ < bytes_.size() && IsUtf8Continuation(bytes_[at_])) {
      ++at_;
    }
  }

  // Copies one character of the file into the value.
  void Copy() {
    const size_t from = at_;
    const FilePosition position = here_;
    Step();
    for (size_t i = from; i < at_; ++i) {
      decoded_ += bytes_[i];
      positions_.push_back(position);
    }
  }

  bool Escape() {
    const FilePosition position = here_;
    Step();  // the backslash
    if (at_ >= bytes_.size()) {
      return false;
    }
    const char kind = bytes_[at_];
    Step();
    uint32_t code = 0;
    switch (kind) {
      case 'b':
        code = '\b';
        break;
      case 't':
        code = '\t';
        break;
      case 'n':
        code = '\n';
        break;
      case 'f':
        code = '\f';
        break;
      case 'r':
        code = '\r';
        break;
      case '"':
        code = '"';
        break;
      case '\\':
        code = '\\';
        break;
      case 'u':
      case 'U':
        for (int digits = kind == 'u' ? 4 : 8; digits > 0; --digits) {
          if (at_ >= bytes_.size()) {
            return false;
          }
          const char c = bytes_[at_];
          uint32_t digit = 0;
          if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
          } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
          } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
          } else {
            return false;
          }
          code = code * 16 + digit;
          Step();
        }
        break;
      default:
        return false;
    }
    const size_t before = decoded_.size();
    AppendUtf8(decoded_, code);
    positions_.resize(positions_.size() + (decoded_.size() - before), position);
    return true;
  }

  // A backslash at the end of a line of a multi-line string: it, the line break and the blanks
  // that follow are dropped. True when the backslash was one.
  bool LineEndingBackslash() {
    size_t ahead = at_ + 1;
    while (ahead < bytes_.size() && (bytes_[ahead] == ' ' || bytes_[ahead] == '\t')) {
      ++ahead;
    }
    const std::string_view rest = bytes_.substr(std::min(ahead, bytes_.size()));
    if (!rest.starts_with("\n") && !rest.starts_with("\r\n")) {
      return false;
    }
    Step();  // the backslash
    while (at_ < bytes_.size() && (bytes_[at_] == ' ' || bytes_[at_] == '\t' ||
                                   bytes_[at_] == '\n' || bytes_[at_] == '\r')) {
      Step();
    }
    return true;
  }

  bool Walk() {
    const char quote = bytes_[at_];
    const bool literal = quote == '\'';
    const std::string delimiter(3, quote);
    const bool multi_line = StartsWith(delimiter);
    for (size_t i = 0; i < (multi_line ? 3U : 1U); ++i) {
      Step();
    }
    if (multi_line) {  // a line break right after the opening quotes is not part of the value
      if (StartsWith("\r\n")) {
        Step();
        Step();
      } else if (StartsWith("\n")) {
        Step();
      }
    }
    while (at_ < bytes_.size()) {
      const char c = bytes_[at_];
      if (c == quote) {
        if (!multi_line) {
          return true;
        }
        if (StartsWith(delimiter)) {
          // Up to two quotes may stand just before the closing three.
          size_t run = 0;
          while (at_ + run < bytes_.size() && bytes_[at_ + run] == quote) {
            ++run;
          }
          for (size_t extra = std::min<size_t>(run, 5) - 3; extra > 0; --extra) {
            Copy();
          }
          return true;
        }
        Copy();
      } else if (c == '\\' && !literal) {
        if (multi_line && LineEndingBackslash()) {
          continue;
        }
        if (!Escape()) {
          return false;
        }
      } else if (c == '\r' && multi_line && StartsWith("\r\n")) {
        Step();  // a CR LF line break reads as LF
      } else {
        Copy();
      }
    }
    return false;
  }

  std::string_view bytes_;
  FilePosition here_;
  size_t at_ = 0;
  std::string decoded_;
  std::vector<FilePosition> positions_;
};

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
  static FilePosition Position(const toml::source_position& position) {
    FilePosition p;
    p.Line = position.line;
    p.Column = position.column;
    return p;
  }
  static FilePosition Position(const toml::node& node) { return Position(node.source().begin); }

  std::string At(FilePosition position, const std::string& message) const {
    return std::string(file_) + ":" + std::to_string(position.Line) + ":" +
           std::to_string(position.Column) + ": " + message;
  }

  bool Fail(FilePosition position, const std::string& message) {
    error_ = At(position, message);
    return false;
  }
  bool Fail(const toml::node& node, const std::string& message) {
    return Fail(Position(node), message);
  }

  std::string Range() const { return "0 to " + std::to_string(values_ - 1); }

  // The keys of a table in the order the file writes them.
  static std::vector<std::pair<const toml::key*, const toml::node*>> InFileOrder(
      const toml::table& table) {
    std::vector<std::pair<const toml::key*, const toml::node*>> keys;
    for (auto&& [key, node] : table) {
      keys.emplace_back(&key, &node);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
      const toml::source_position& pa = a.first->source().begin;
      const toml::source_position& pb = b.first->source().begin;
      return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    return keys;
  }

  bool ReadMatrix(const toml::table& root, Matrix& matrix) {
    for (const auto& [key, node] : InFileOrder(root)) {
      const std::string_view name = key->str();
      const bool known = name == "values" || name == "designated" || name == "reading" ||
                         name == "connectives" || name == "formula" ||
                         (options_.AllowDemands && name == "modus_ponens");
      if (!known) {
        return Fail(Position(key->source().begin), "unknown key '" + Printable(name) + "'");
      }
    }
    return ReadValues(root, matrix) && ReadDesignated(root, matrix) && ReadReading(root, matrix) &&
           ReadModusPonens(root, matrix) && ReadConnectives(root, matrix) &&
           ReadFormulas(root, matrix);
  }

  bool ReadValues(const toml::table& root, Matrix& matrix) {
    const toml::node* node = root.get("values");
    if (node == nullptr) {
      return Fail(FilePosition{}, "missing 'values', the number of truth values (2 to 10)");
    }
    const toml::value<int64_t>* values = node->as_integer();
    if (values == nullptr || values->get() < kMinValues || values->get() > kMaxValues) {
      return Fail(*node, "'values' must be a whole number from 2 to 10");
    }
    values_ = static_cast<int>(values->get());
    matrix.Values = values_;
    return true;
  }

  // A truth value of this matrix, or false with the error told. `what` names the value with an
  // article ("an entry"), `noun` without ("entry").
  bool ReadValue(const toml::node& node, const std::string& what, const std::string& noun,
                 int& value) {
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
        return Fail(entry, "designated value " + std::to_string(value) + " is listed twice");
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
    if (reading != nullptr && reading->get() == "standard") {
      matrix.FormulaReading = Reading::Standard;
    } else if (reading != nullptr && reading->get() == "first-connective") {
      matrix.FormulaReading = Reading::FirstConnective;
    } else {
      return Fail(*node, "'reading' must be \"standard\" or \"first-connective\"");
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
      return Fail(*node, "'modus_ponens' must be \"require\" or \"ignore\"");
    }
    return true;
  }

  // One entry of a table: a fixed value, or with open entries allowed "?" or a list.
  bool ReadEntry(const toml::node& node, ValueSet& allowed) {
    const toml::value<std::string>* text = node.as_string();
    const toml::array* list = node.as_array();
    if (!options_.AllowOpenEntries &&
        (list != nullptr || (text != nullptr && text->get() == "?"))) {
      return Fail(node,
                  "an open entry (\"?\" or a list of values) cannot be checked; every entry "
                  "must be a truth value, " +
                      Range());
    }
    if (text != nullptr) {
      if (text->get() != "?") {
        return Fail(node, "an open entry is written \"?\"");
      }
      allowed = AllValues(values_);
      return true;
    }
    if (list != nullptr) {
      if (list->empty()) {
        return Fail(node, "an open entry needs at least one value");
      }
      allowed = 0;
      for (const toml::node& entry : *list) {
        int value = 0;
        if (!ReadValue(entry, "an entry", "entry", value)) {
          return false;
        }
        if (Contains(allowed, value)) {
          return Fail(entry, "value " + std::to_string(value) + " is listed twice");
        }
        allowed = static_cast<ValueSet>(allowed | (1U << value));
      }
      return true;
    }
    int value = 0;
    if (!ReadValue(node, "an entry", "entry", value)) {
      return false;
    }
    allowed = static_cast<ValueSet>(1U << value);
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

  bool ReadTable(Connective connective, const toml::node& node, std::vector<ValueSet>& entries) {
    const std::string name = "the table of '" + std::string(ConnectiveSymbol(connective)) + "'";
    if (IsUnary(connective)) {
      return ReadRow(node, name, entries);
    }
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

  bool ReadConnectives(const toml::table& root, Matrix& matrix) {
    const toml::node* node = root.get("connectives");
    if (node == nullptr) {
      return true;
    }
    const toml::table* connectives = node->as_table();
    if (connectives == nullptr) {
      return Fail(*node, "'connectives' must be a table of connective tables");
    }
    for (const auto& [key, table] : InFileOrder(*connectives)) {
      std::optional<Connective> connective;
      for (size_t c = 0; c < kConnectiveCount; ++c) {
        if (key->str() == ConnectiveSymbol(static_cast<Connective>(c))) {
          connective = static_cast<Connective>(c);
        }
      }
      if (!connective) {
        return Fail(Position(key->source().begin),
                    "unknown connective '" + Printable(key->str()) +
                        "'; the connectives are \"~\", \"&\", \"v\" and \"->\"");
      }
      if (!ReadTable(*connective, *table, matrix.Entries[Index(*connective)])) {
        return false;
      }
    }
    return true;
  }

  bool ReadFormulas(const toml::table& root, Matrix& matrix) {
    const toml::node* node = root.get("formula");
    if (node == nullptr) {
      return true;
    }
    const toml::array* formulas = node->as_array();
    if (formulas == nullptr) {
      return Fail(*node, "'formula' must be an array of tables, each headed [[formula]]");
    }
    for (const toml::node& entry : *formulas) {
      const toml::table* table = entry.as_table();
      if (table == nullptr) {
        return Fail(entry, "'formula' must be an array of tables, each headed [[formula]]");
      }
      MatrixFormula formula;
      if (!ReadFormula(*table, matrix, formula)) {
        return false;
      }
      matrix.Formulas.push_back(std::move(formula));
    }
    return true;
  }

  bool ReadFormula(const toml::table& table, const Matrix& matrix, MatrixFormula& formula) {
    for (const auto& [key, node] : InFileOrder(table)) {
      const std::string_view name = key->str();
      const bool known =
          name == "name" || name == "text" || (options_.AllowDemands && name == "require");
      if (!known) {
        return Fail(Position(key->source().begin),
                    "unknown key '" + Printable(name) + "' in a [[formula]]");
      }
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
    if (const toml::node* demand = table.get("require")) {
      const toml::value<std::string>* word = demand->as_string();
      if (word != nullptr && word->get() == "hold") {
        formula.Require = Demand::Hold;
      } else if (word != nullptr && word->get() == "fail") {
        formula.Require = Demand::Fail;
      } else {
        return Fail(*demand, "'require' must be \"hold\" or \"fail\"");
      }
    }

    FormulaParse parse = ParseFormula(formula.Text, reading_, options_.Limits);
    if (!parse.Formula) {
      return Fail(InText(*text_node, formula.Text, parse.Error.Offset), parse.Error.Message);
    }
    formula.Formula = std::move(*parse.Formula);
    std::optional<size_t> missing;
    std::string missing_symbol;
    for (size_t c = 0; c < kConnectiveCount; ++c) {
      const auto connective = static_cast<Connective>(c);
      const std::optional<size_t> use = formula.Formula.FirstUse(connective);
      if (use && !matrix.Has(connective) && (!missing || *use < *missing)) {
        missing = use;
        missing_symbol = ConnectiveSymbol(connective);
      }
    }
    if (missing) {
      return Fail(InText(*text_node, formula.Text, *missing),
                  "no table for '" + missing_symbol + "' in [connectives]");
    }
    const size_t variables = formula.Formula.Variables().size();
    const std::optional<uint64_t> rows = RowCount(values_, variables, options_.MaxRows);
    if (!rows) {
      return Fail(InText(*text_node, formula.Text, 0),
                  "the truth table of this formula would need " + std::to_string(values_) + "^" +
                      std::to_string(variables) + " = " + PowerText(values_, variables) +
                      " rows, more than the limit of " + std::to_string(options_.MaxRows));
    }
    formula.Rows = *rows;
    return true;
  }

  // The position of a byte of a string's value in the file.
  FilePosition InText(const toml::node& node, std::string_view value, size_t offset) const {
    const std::vector<FilePosition> positions =
        StringSpelling(bytes_, Position(node)).Positions(value);
    if (offset < positions.size()) {
      return positions[offset];
    }
    return Position(node);
  }

  std::string_view bytes_;
  std::string_view file_;
  const MatrixReadOptions& options_;
  std::string error_;
  int values_ = 0;
  Reading reading_ = Reading::Standard;
};

}  // namespace

MatrixRead ParseMatrix(std::string_view bytes, std::string_view file,
                       const MatrixReadOptions& options) {
  if (bytes.size() > options.MaxFileBytes) {
    MatrixRead read;
    read.Error = std::string(file) + ": the file is larger than the limit of " +
                 std::to_string(options.MaxFileBytes) + " bytes";
    return read;
  }
  return MatrixReader(bytes, file, options).Read();
}

MatrixRead ReadMatrixFile(const std::string& path, const MatrixReadOptions& options) {
  MatrixRead read;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) {
    read.Error = path + ": cannot open: " + std::strerror(errno);
    return read;
  }
  std::string bytes;
  std::array<char, 65536> chunk{};
  while (bytes.size() <= options.MaxFileBytes) {
    const size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
    bytes.append(chunk.data(), got);
    if (got < chunk.size()) {
      break;
    }
  }
  if (std::ferror(file.get()) != 0) {
    read.Error = path + ": cannot read: " + std::strerror(errno);
    return read;
  }
  return ParseMatrix(bytes, path, options);
}

}  // namespace tavrion
