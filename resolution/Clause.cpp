// Building and writing clauses.
//
// A clause from four signs marks the variables 1 to 4 in two bit masks, one for each sign; as
// its lists are ascending sets of small numbers, the masks are the lists. A clause from two lists
// sorts them, which costs only a check for the resolvents, whose lists are merged in order. A
// clause is written as its literals, the negated ones first, joined by "v"; their text is put
// together in a buffer and written a buffer at a time.
#include "Clause.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>

namespace tavrion {

MyClause::MyClause(LiteralList negatives, LiteralList positives)
    : negatives_(std::move(negatives)), positives_(std::move(positives)) {
  negatives_.Sort();
  positives_.Sort();
}

namespace {

// Collects the text of a clause and writes it to the report in pieces of at most a buffer's
// length, so that a clause of any size takes a few writes instead of one per literal.
class ClauseText {
 public:
  explicit ClauseText(ReportWriter& report) : report_(report) {}
  ClauseText(const ClauseText&) = delete;
  ClauseText& operator=(const ClauseText&) = delete;
  ~ClauseText() { report_.Write({text_.data(), length_}); }

  void Text(std::string_view text) {
    if (length_ + text.size() > text_.size()) {
      report_.Write({text_.data(), length_});
      length_ = 0;
    }
    if (text.size() > text_.size()) {
      report_.Write(text);
      return;
    }
    std::copy(text.begin(), text.end(), text_.begin() + static_cast<std::ptrdiff_t>(length_));
    length_ += text.size();
  }
  // Appends "v" before every literal but the first, then "~" when negated, then the variable.
  void Literal(bool negated, int variable) {
    if (length_ + kLongestLiteral > text_.size()) {
      report_.Write({text_.data(), length_});
      length_ = 0;
    }
    if (literals_ > 0) {
      text_[length_++] = 'v';
    }
    if (negated) {
      text_[length_++] = '~';
    }
    length_ = static_cast<size_t>(
        std::to_chars(text_.data() + length_, text_.data() + text_.size(), variable).ptr -
        text_.data());
    ++literals_;
  }
  size_t Literals() const { return literals_; }

 private:
  static constexpr size_t kLongestLiteral = 13;  // "v~-2147483648"

  ReportWriter& report_;
  std::array<char, 256> text_{};
  size_t length_ = 0;
  size_t literals_ = 0;
};

}  // namespace

void MyClause::Print(ReportWriter& report, std::string_view label) const {
  ClauseText text(report);
  text.Text("\r\n ");
  text.Text(label);
  text.Text(" ");
  for (const int variable : negatives_) {
    text.Literal(true, variable);
  }
  for (const int variable : positives_) {
    text.Literal(false, variable);
  }
  if (text.Literals() == 0) {
    text.Text("empty");
  }
}

}  // namespace tavrion
