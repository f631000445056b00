// Building and writing clauses.
//
// A clause from four signs marks the variables 1 to 4 in two bit masks, one for each sign; as
// its lists are ascending sets of small numbers, the masks are the lists. A clause from two lists
// sorts them, which costs only a check for the resolvents, whose lists are merged in order. A
// clause is written as its literals, the negated ones first, joined by "v"; their text is put
// together in a buffer and written a buffer at a time.
#include "Clause.h"

#include <array>
#include <charconv>

namespace tavrion {

MyClause::MyClause(LiteralList negatives, LiteralList positives)
    : negatives_(std::move(negatives)), positives_(std::move(positives)) {
  negatives_.Sort();
  positives_.Sort();
}

namespace {

// Collects the text of a clause's literals and writes it to the report in pieces of at most a
// buffer's length, so that a clause of any size takes a few writes instead of one per literal.
class LiteralText {
 public:
  explicit LiteralText(ReportWriter& report) : report_(report) {}
  LiteralText(const LiteralText&) = delete;
  LiteralText& operator=(const LiteralText&) = delete;
  ~LiteralText() { report_.Write({text_.data(), length_}); }

  // Appends "v" before every literal but the first, then "~" when negated, then the variable.
  void Literal(bool negated, int variable) {
    if (length_ + kLongestLiteral > text_.size()) {
      report_.Write({text_.data(), length_});
      length_ = 0;
    }
    if (written_) {
      text_[length_++] = 'v';
    }
    if (negated) {
      text_[length_++] = '~';
    }
    length_ = static_cast<size_t>(
        std::to_chars(text_.data() + length_, text_.data() + text_.size(), variable).ptr -
        text_.data());
    written_ = true;
  }
  bool Written() const { return written_; }

 private:
  static constexpr size_t kLongestLiteral = 13;  // "v~-2147483648"

  ReportWriter& report_;
  std::array<char, 256> text_{};
  size_t length_ = 0;
  bool written_ = false;
};

}  // namespace

void MyClause::Print(ReportWriter& report, std::string_view label) const {
  report.Print("\r\n %s ", {label});
  LiteralText text(report);
  for (const int variable : negatives_) {
    text.Literal(true, variable);
  }
  for (const int variable : positives_) {
    text.Literal(false, variable);
  }
  if (!text.Written()) {
    report.Write("empty");
  }
}

}  // namespace tavrion
