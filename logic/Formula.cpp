// Splitting and evaluation of formula texts.
//
// The main connective is the first "&", "v", "-" or "~" read at parenthesis depth 0; there is no
// precedence and no associativity. A "~" found first negates everything after it, so "~A->B"
// is the negation of "A->B". The "-" of "->" is enough to recognise an implication; the ">"
// after it is skipped. Each part then loses one leading "(" and, independently, one trailing
// ")". Both operands of a two-operand connective are always evaluated.
//
// One recursive walk over the text serves two kinds of value. For a single assignment a value
// is an int and a connective is one table entry. For a whole truth table a value holds the 27
// rows at once as three bit masks, one per truth value; a connective then takes, for each of the
// nine entries of its table, the rows where the left part has the entry's left value and the
// right part its right value, and adds them to the mask of the entry's value. The validity tests
// of the experiments and the truth-table listings use the second kind: each part of the text is
// split once for all 27 rows instead of once per row, and the tables are still read at every
// lookup.
#include "Formula.h"

#include <array>
#include <cassert>

namespace tavrion {

const BinaryTable AndTable = {0, 0, 0, 0, 1, 1, 0, 1, 2};
const BinaryTable OrTable = {0, 1, 2, 1, 1, 2, 2, 2, 2};
BinaryTable ImpTable = kStartImpTable;
UnaryTable NegTable = kStartNegTable;

namespace {

std::string_view Trim(std::string_view part) {
  if (!part.empty() && part.front() == '(') {
    part.remove_prefix(1);
  }
  if (!part.empty() && part.back() == ')') {
    part.remove_suffix(1);
  }
  return part;
}

// How each byte acts on the scan for the main connective: "(" and ")" move the depth by 1
// and -1, the four connective characters are marked, every other byte does nothing. One table
// lookup per byte keeps the scan free of a branch for each character class.
constexpr int kConnective = 2;
constexpr std::array<int, 256> kScan = [] {
  std::array<int, 256> scan{};
  scan['('] = 1;
  scan[')'] = -1;
  scan['&'] = kConnective;
  scan['v'] = kConnective;
  scan['-'] = kConnective;
  scan['~'] = kConnective;
  return scan;
}();

// The position of the main connective of a text of two or more characters, or the text's size
// when no connective stands at depth 0.
size_t MainConnective(std::string_view text) {
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const int effect = kScan[static_cast<unsigned char>(text[i])];
    if (effect != kConnective) {
      depth += effect;
    } else if (depth == 0) {
      return i;
    }
  }
  return text.size();
}

// The connective at position i; a text without one reads as the negation of the empty text.
char ConnectiveAt(std::string_view text, size_t i) {
  return i < text.size() ? text[i] : '~';
}

// The untrimmed text after the connective at position i: the right part of "&" and "v", the
// right part of "->" (whose ">" is skipped unread), the operand of "~"; empty without one.
std::string_view After(std::string_view text, size_t i) {
  const size_t skip = ConnectiveAt(text, i) == '-' ? 2 : 1;
  return i + skip <= text.size() ? text.substr(i + skip) : std::string_view{};
}

// The character that stands for an atom of an empty text or part: not a variable, so 0.
constexpr char kNoVariable = '\0';

int Entry(const BinaryTable& table, int left, int right) {
  assert(left >= 0 && left <= 2 && right >= 0 && right <= 2);
  const int entry = table[static_cast<size_t>(left * 3 + right)];
  assert(entry >= 0 && entry <= 2);
  return entry;
}

int Entry(const UnaryTable& table, int operand) {
  assert(operand >= 0 && operand <= 2);
  const int entry = table[static_cast<size_t>(operand)];
  assert(entry >= 0 && entry <= 2);
  return entry;
}

// Values under one assignment: an int per value, one table entry per connective.
class OneRow {
 public:
  using Value = int;

  OneRow(int a, int b, int c) : a_(a), b_(b), c_(c) {}

  // A, B or C, and 0 for any other character.
  Value Atom(char atom) const {
    switch (atom) {
      case 'A':
        return a_;
      case 'B':
        return b_;
      case 'C':
        return c_;
      default:
        return 0;
    }
  }
  static Value Negate(Value operand) { return Entry(NegTable, operand); }
  static Value Combine(const BinaryTable& table, Value left, Value right) {
    return Entry(table, left, right);
  }

 private:
  int a_;
  int b_;
  int c_;
};

// Values in all 27 rows at once (RowValues): three masks per value, nine mask operations per
// two-operand connective whatever the number of rows.
class AllRows {
 public:
  using Value = RowValues;
  using Masks = RowValues::Masks;

  // A, B or C, and 0 for any other character.
  static Value Atom(char atom) {
    switch (atom) {
      case 'A':
        return RowValues(kColumns[0]);
      case 'B':
        return RowValues(kColumns[1]);
      case 'C':
        return RowValues(kColumns[2]);
      default:
        return RowValues({RowValues::kAllRows, 0, 0});
    }
  }
  static Value Negate(const Value& operand) {
    Masks out{};
    for (int x = 0; x <= 2; ++x) {
      out[static_cast<size_t>(Entry(NegTable, x))] |= operand.RowsWith(x);
    }
    return RowValues(out);
  }
  static Value Combine(const BinaryTable& table, const Value& left, const Value& right) {
    Masks out{};
    const auto add = [&](int x, int y) {
      out[static_cast<size_t>(Entry(table, x, y))] |= left.RowsWith(x) & right.RowsWith(y);
    };
    add(0, 0), add(0, 1), add(0, 2);
    add(1, 0), add(1, 1), add(1, 2);
    add(2, 0), add(2, 1), add(2, 2);
    return RowValues(out);
  }

 private:
  // The values of A, B and C themselves: variable v (0 for A) takes value k in the rows whose
  // digit v in base 3, A first, is k.
  static constexpr std::array<Masks, 3> kColumns = [] {
    std::array<Masks, 3> columns{};
    for (int row = 0; row < RowValues::kRows; ++row) {
      const std::array<int, 3> digits = {row / 9, row / 3 % 3, row % 3};
      for (size_t v = 0; v < 3; ++v) {
        columns[v][static_cast<size_t>(digits[v])] |= uint32_t{1} << row;
      }
    }
    return columns;
  }();
};

template <class Domain>
typename Domain::Value EvaluateCompound(std::string_view text, const Domain& domain);

// An empty text or part is the constant 0 and a one-character one an atom, answered here
// without a call; half the parts of a formula are atoms.
template <class Domain>
inline typename Domain::Value Evaluate(std::string_view text, const Domain& domain) {
  if (text.size() <= 1) {
    return domain.Atom(text.empty() ? kNoVariable : text.front());
  }
  return EvaluateCompound(text, domain);
}

// A text of two or more characters is split at its main connective and its trimmed parts are
// evaluated recursively. Every part is shorter than its text, so the recursion ends.
template <class Domain>
typename Domain::Value EvaluateCompound(std::string_view text, const Domain& domain) {
  const size_t i = MainConnective(text);
  const auto left = [&] { return Evaluate(Trim(text.substr(0, i)), domain); };
  const auto right = [&] { return Evaluate(Trim(After(text, i)), domain); };
  switch (ConnectiveAt(text, i)) {
    case '&':
      return Domain::Combine(AndTable, left(), right());
    case 'v':
      return Domain::Combine(OrTable, left(), right());
    case '-':
      return Domain::Combine(ImpTable, left(), right());
    default:  // '~': the operand is everything after it
      return Domain::Negate(right());
  }
}

}  // namespace

FormulaParts SplitText(std::string_view text) {
  if (text.size() == 1) {
    return {FormulaKind::Atom, Trim(text), {}};  // "(" and ")" leave nothing to read
  }
  const size_t i = MainConnective(text);
  const std::string_view right = Trim(After(text, i));
  switch (ConnectiveAt(text, i)) {
    case '&':
      return {FormulaKind::Conjunction, Trim(text.substr(0, i)), right};
    case 'v':
      return {FormulaKind::Disjunction, Trim(text.substr(0, i)), right};
    case '-':
      return {FormulaKind::Implication, Trim(text.substr(0, i)), right};
    default:  // '~': whatever stands before it is dropped
      return {FormulaKind::Negation, right, {}};
  }
}

int EvaluateText(std::string_view text, int a, int b, int c) {
  return Evaluate(text, OneRow(a, b, c));
}

RowValues EvaluateRowsText(std::string_view text) {
  return Evaluate(text, AllRows());
}

bool IsValidText(std::string_view text) {
  return EvaluateRowsText(text).AllDesignated();
}

}  // namespace tavrion
