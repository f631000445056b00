#include "Clause.h"

#include <algorithm>

namespace tavrion {

LiteralList::LiteralList(std::initializer_list<int> values) {
  for (const int value : values) {
    Append(value);
  }
}

void LiteralList::Append(int value) {
  if (size_ == kInline) {
    heap_.assign(inline_.begin(), inline_.end());
  }
  if (size_ >= kInline) {
    heap_.push_back(value);
  } else {
    inline_[size_] = value;
  }
  ++size_;
}

void LiteralList::Sort() {
  std::sort(Data(), Data() + size_);
}

int LiteralList::IndexOf(int value) const {
  const int* found = std::find(begin(), end(), value);
  return found == end() ? -1 : static_cast<int>(found - begin());
}

bool operator==(const LiteralList& x, const LiteralList& y) {
  return std::equal(x.begin(), x.end(), y.begin(), y.end());
}

MyClause::MyClause(LiteralList negatives, LiteralList positives)
    : Negatives_(std::move(negatives)), Positives_(std::move(positives)) {
  Negatives_.Sort();
  Positives_.Sort();
}

MyClause::MyClause(int a, int b, int c, int d) {
  const std::array<int, 4> signs = {a, b, c, d};
  for (int variable = 1; variable <= 4; ++variable) {
    const int sign = signs[static_cast<size_t>(variable - 1)];
    if (sign < 0) {
      Negatives_.Append(variable);
    } else if (sign > 0) {
      Positives_.Append(variable);
    }
  }
}

bool MyClause::Equals(const MyClause& other) const {
  return Negatives_.Count() == other.Negatives_.Count() &&
         Positives_.Count() == other.Positives_.Count() && Negatives_ == other.Negatives_ &&
         Positives_ == other.Positives_;
}

void MyClause::Print(ReportWriter& report, std::string_view label) const {
  report.Print("\r\n %s ", {label});
  bool first = true;
  for (const int variable : Negatives_) {
    if (!first) {
      report.Write("v");
    }
    report.Print("~%d", {variable});
    first = false;
  }
  for (const int variable : Positives_) {
    if (!first) {
      report.Write("v");
    }
    report.Print("%d", {variable});
    first = false;
  }
  if (first) {
    report.Write("empty");
  }
}

}  // namespace tavrion
