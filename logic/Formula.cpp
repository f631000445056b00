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

// One leading "(" and, independently, one trailing ")" come off a part.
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

// Values in all 27 rows at once (RowValues): a table lookup takes, for each table entry, the
// rows where the operands hold the entry's pair of values, and adds them to the rows of the
// entry's value; nine mask operations per two-operand connective, whatever the number of rows.
class AllRows {
 public:
  using Value = RowValues;

  // A, B or C, and 0 for any other character.
  static Value Atom(char atom) {
    switch (atom) {
      case 'A':
        return kColumns[0];
      case 'B':
        return kColumns[1];
      case 'C':
        return kColumns[2];
      default:
        return RowValues::FromMasks(0, 0);
    }
  }
  static Value Negate(Value operand) {
    const uint32_t rows0 = operand.RowsWith(0);
    const uint32_t rows1 = operand.RowsWith(1);
    const uint32_t rows2 = operand.RowsWith(2);
    return Packed(Place(rows0, Entry(NegTable, 0)) | Place(rows1, Entry(NegTable, 1)) |
                  Place(rows2, Entry(NegTable, 2)));
  }
  // Written out entry by entry: a loop here costs more than the lookups it makes.
  static Value Combine(const BinaryTable& table, Value left, Value right) {
    const uint32_t l0 = left.RowsWith(0);
    const uint32_t l1 = left.RowsWith(1);
    const uint32_t l2 = left.RowsWith(2);
    const uint32_t r0 = right.RowsWith(0);
    const uint32_t r1 = right.RowsWith(1);
    const uint32_t r2 = right.RowsWith(2);
    return Packed(Place(l0 & r0, Entry(table, 0, 0)) | Place(l0 & r1, Entry(table, 0, 1)) |
                  Place(l0 & r2, Entry(table, 0, 2)) | Place(l1 & r0, Entry(table, 1, 0)) |
                  Place(l1 & r1, Entry(table, 1, 1)) | Place(l1 & r2, Entry(table, 1, 2)) |
                  Place(l2 & r0, Entry(table, 2, 0)) | Place(l2 & r1, Entry(table, 2, 1)) |
                  Place(l2 & r2, Entry(table, 2, 2)));
  }

 private:
  // Rows that hold `value`, moved to where a packed word keeps that value's rows: the low half
  // for 1, the high half for 2, nowhere for 0. A multiplication places them without a branch.
  static uint64_t Place(uint32_t rows, int value) {
    static constexpr std::array<uint64_t, 3> kPlaces = {0, 1, uint64_t{1} << 32};
    return rows * kPlaces[static_cast<size_t>(value)];
  }
  static Value Packed(uint64_t word) {
    return RowValues::FromMasks(static_cast<uint32_t>(word), static_cast<uint32_t>(word >> 32));
  }

  // The values of A, B and C themselves: variable v (0 for A) holds value k in the rows whose
  // digit v in base 3, A first, is k.
  static constexpr std::array<RowValues, 3> kColumns = [] {
    std::array<std::array<uint32_t, 3>, 3> masks{};
    for (int row = 0; row < RowValues::kRows; ++row) {
      const std::array<int, 3> digits = {row / 9, row / 3 % 3, row % 3};
      for (size_t v = 0; v < 3; ++v) {
        masks[v][static_cast<size_t>(digits[v])] |= uint32_t{1} << row;
      }
    }
    return std::array<RowValues, 3>{RowValues::FromMasks(masks[0][1], masks[0][2]),
                                    RowValues::FromMasks(masks[1][1], masks[1][2]),
                                    RowValues::FromMasks(masks[2][1], masks[2][2])};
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
  const char connective = ConnectiveAt(text, i);
  // The right part of a two-operand connective, or the operand of "~".
  const typename Domain::Value after = Evaluate(Trim(After(text, i)), domain);
  switch (connective) {
    case '&':
      return Domain::Combine(AndTable, Evaluate(Trim(text.substr(0, i)), domain), after);
    case 'v':
      return Domain::Combine(OrTable, Evaluate(Trim(text.substr(0, i)), domain), after);
    case '-':
      return Domain::Combine(ImpTable, Evaluate(Trim(text.substr(0, i)), domain), after);
    default:  // '~': whatever stands before it is dropped
      return Domain::Negate(after);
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
