// Fuzzing the formula engine.
//
// Byte 0 of an input chooses what the rest means; bytes 1 to 12 fill ImpTable and NegTable
// (each byte modulo 3, so every entry is a truth value, as the engine requires).
//
//   Byte 0 even: the remaining bytes, up to 4096, are the formula text, whatever they hold.
//   Nothing but termination is promised for texts outside the reading rules, so the target
//   checks what holds for every text: SplitText gives the parts that the reading rules, followed
//   step by step, give; the parts lie inside the text and are shorter than it; every value is
//   0, 1 or 2; a text's value is its connective's table entry at the values of its parts; and
//   IsValid agrees with the 27 rows.
//
//   Byte 0 odd: the remaining bytes choose a formula, which is written out to the reading rules
//   (a left operand is one character or one parenthesised group; a right operand or the operand
//   of "~" goes without parentheses only where trimming would leave it whole). The engine must
//   then find the parts the formula was built from and give, in every row, the value computed
//   from the formula's structure through the same tables.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Formula.h"
#include "FuzzSupport.h"

namespace {

using tavrion::FormulaKind;
using tavrion::FormulaParts;
using tavrion::fuzz::ByteReader;
using tavrion::fuzz::Check;

constexpr size_t kMaxText = 4096;
constexpr int kRows = 27;
constexpr int kMaxDepth = 12;

// Values in the 27 rows, with A slowest and C fastest.
using Values = std::array<int, kRows>;

int Row(int a, int b, int c) {
  return a * 9 + b * 3 + c;
}

void LoadTables(ByteReader& bytes) {
  for (int& entry : tavrion::ImpTable) {
    entry = bytes.Next() % 3;
  }
  for (int& entry : tavrion::NegTable) {
    entry = bytes.Next() % 3;
  }
}

int Combine(FormulaKind kind, int left, int right) {
  const auto at = [](const tavrion::BinaryTable& table, int l, int r) {
    return table[static_cast<size_t>(l * 3 + r)];
  };
  switch (kind) {
    case FormulaKind::Negation:
      return tavrion::NegTable[static_cast<size_t>(left)];
    case FormulaKind::Conjunction:
      return at(tavrion::AndTable, left, right);
    case FormulaKind::Disjunction:
      return at(tavrion::OrTable, left, right);
    case FormulaKind::Implication:
      return at(tavrion::ImpTable, left, right);
    case FormulaKind::Atom:
      break;
  }
  return -1;
}

int AtomValue(char atom, int a, int b, int c) {
  switch (atom) {
    case 'A':
      return a;
    case 'B':
      return b;
    case 'C':
      return c;
    default:
      return 0;
  }
}

bool Inside(std::string_view part, std::string_view text) {
  if (part.empty()) {
    return true;
  }
  const std::less_equal<> before;
  return before(text.data(), part.data()) &&
         before(part.data() + part.size(), text.data() + text.size());
}

// The split as the reading rules state it, one step after the other, without the engine's
// table of character classes: the first "&", "v", "-" or "~" at depth 0 (which may fall below
// 0), then one leading "(" and one trailing ")" trimmed from each part.
struct PlainSplit {
  FormulaKind Kind = FormulaKind::Negation;
  std::string Left;
  std::string Right;
};

PlainSplit SplitByTheRules(std::string_view text) {
  PlainSplit split;
  if (text.size() == 1) {
    split.Kind = FormulaKind::Atom;
    split.Left = text;
  } else {
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        --depth;
      } else if (depth == 0 && (c == '&' || c == 'v' || c == '-' || c == '~')) {
        const std::string_view after = text.substr(i + 1);
        if (c == '~') {
          split.Kind = FormulaKind::Negation;
          split.Left = after;
        } else {
          split.Kind = c == '&'   ? FormulaKind::Conjunction
                       : c == 'v' ? FormulaKind::Disjunction
                                  : FormulaKind::Implication;
          split.Left = text.substr(0, i);
          split.Right = c == '-' ? (after.empty() ? after : after.substr(1)) : after;
        }
        break;
      }
    }
  }
  for (std::string* part : {&split.Left, &split.Right}) {
    if (!part->empty() && part->front() == '(') {
      part->erase(0, 1);
    }
    if (!part->empty() && part->back() == ')') {
      part->pop_back();
    }
  }
  return split;
}

void CheckAnyText(std::string_view text) {
  const tavrion::MyFormula formula(text);
  const FormulaParts parts = tavrion::SplitText(text);
  const PlainSplit expected = SplitByTheRules(text);
  Check(parts.Kind == expected.Kind && parts.Left == expected.Left && parts.Right == expected.Right,
        "SplitText finds the parts the reading rules give");
  Check(parts.Kind >= FormulaKind::Atom && parts.Kind <= FormulaKind::Implication,
        "the kind is one of the five");
  Check((parts.Kind == FormulaKind::Atom) == (text.size() == 1),
        "exactly the one-character texts are atoms");
  Check(Inside(parts.Left, text) && Inside(parts.Right, text), "the parts lie inside the text");
  if (text.size() > 1) {
    Check(parts.Left.size() < text.size() && parts.Right.size() < text.size(),
          "the parts are shorter than the text");
  }

  bool all_designated = true;
  for (int a = 0; a <= 2; ++a) {
    for (int b = 0; b <= 2; ++b) {
      for (int c = 0; c <= 2; ++c) {
        const int value = formula.Evaluate(a, b, c);
        Check(value >= 0 && value <= 2, "a value is 0, 1 or 2");
        int expected = 0;
        if (parts.Kind == FormulaKind::Atom) {
          expected = parts.Left.empty() ? 0 : AtomValue(parts.Left.front(), a, b, c);
        } else if (!text.empty()) {
          expected = Combine(parts.Kind, tavrion::EvaluateText(parts.Left, a, b, c),
                             tavrion::EvaluateText(parts.Right, a, b, c));
        }
        Check(value == expected, "a value is the connective's entry at the values of the parts");
        all_designated = all_designated && value == 2;
      }
    }
  }
  Check(formula.IsValid() == all_designated, "IsValid is true exactly when all 27 rows give 2");
}

// A formula chosen by the input, with the parts Split must find and its value in every row.
struct Generated {
  std::string Text;
  FormulaKind Kind = FormulaKind::Atom;
  std::string Left;
  std::string Right;
  Values Value{};
};

std::string AsLeftOperand(const Generated& g) {
  return g.Kind == FormulaKind::Atom ? g.Text : "(" + g.Text + ")";
}

// Without parentheses when asked and when trimming would leave the text whole.
std::string AsOperand(const Generated& g, bool bare) {
  if (g.Kind == FormulaKind::Atom) {
    return g.Text;
  }
  const bool trimmed = g.Text.front() == '(' || g.Text.back() == ')';
  return bare && !trimmed ? g.Text : "(" + g.Text + ")";
}

Generated Generate(ByteReader& bytes, int depth) {
  const uint8_t choice = bytes.Next();  // 0 once the input is used up: an atom
  const int selector = choice / 5;
  Generated g;
  if (depth >= kMaxDepth || choice % 5 == 0) {
    g.Text = std::string(1, "ABCD"[selector % 4]);  // D stands for the constant 0
    g.Left = g.Text;
    for (int a = 0; a <= 2; ++a) {
      for (int b = 0; b <= 2; ++b) {
        for (int c = 0; c <= 2; ++c) {
          g.Value[static_cast<size_t>(Row(a, b, c))] = AtomValue(g.Text.front(), a, b, c);
        }
      }
    }
    return g;
  }
  const bool bare = selector % 2 == 1;
  g.Kind = static_cast<FormulaKind>(choice % 5);
  if (g.Kind == FormulaKind::Negation) {
    const Generated operand = Generate(bytes, depth + 1);
    g.Text = "~" + AsOperand(operand, bare);
    g.Left = operand.Text;
    for (size_t row = 0; row < g.Value.size(); ++row) {
      g.Value[row] = Combine(g.Kind, operand.Value[row], 0);
    }
    return g;
  }
  const Generated left = Generate(bytes, depth + 1);
  const Generated right = Generate(bytes, depth + 1);
  static constexpr std::array<std::string_view, 5> kOperators = {"", "", "&", "v", "->"};
  g.Text = AsLeftOperand(left);
  g.Text += kOperators[static_cast<size_t>(g.Kind)];
  g.Text += AsOperand(right, bare);
  g.Left = left.Text;
  g.Right = right.Text;
  for (size_t row = 0; row < g.Value.size(); ++row) {
    g.Value[row] = Combine(g.Kind, left.Value[row], right.Value[row]);
  }
  return g;
}

void CheckGenerated(const Generated& g) {
  const FormulaParts parts = tavrion::SplitText(g.Text);
  Check(parts.Kind == g.Kind && parts.Left == g.Left && parts.Right == g.Right,
        "a formula written to the reading rules splits into the parts it was built from");
  bool all_designated = true;
  for (int a = 0; a <= 2; ++a) {
    for (int b = 0; b <= 2; ++b) {
      for (int c = 0; c <= 2; ++c) {
        const int value = tavrion::EvaluateText(g.Text, a, b, c);
        Check(value == g.Value[static_cast<size_t>(Row(a, b, c))],
              "a formula written to the reading rules has the value of its structure");
        all_designated = all_designated && value == 2;
      }
    }
  }
  Check(tavrion::IsValidText(g.Text) == all_designated,
        "IsValidText is true exactly when all 27 rows give 2");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader bytes(data, size);
  const uint8_t mode = bytes.Next();
  LoadTables(bytes);
  if (mode % 2 == 0) {
    const size_t length = std::min(bytes.RestSize(), kMaxText);
    CheckAnyText(std::string_view(reinterpret_cast<const char*>(bytes.Rest()), length));
  } else {
    CheckGenerated(Generate(bytes, 0));
  }
  return 0;
}
