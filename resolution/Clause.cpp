#include "Clause.h"

#include <algorithm>
#include <bit>

namespace tavrion {

LiteralList::LiteralList(std::initializer_list<int> values) {
  for (const int value : values) {
    Append(value);
  }
}

LiteralList LiteralList::FromBits(uint32_t bits) {
  LiteralList list;
  for (; bits != 0; bits &= bits - 1) {
    list.Append(std::countr_zero(bits));
  }
  return list;
}

void LiteralList::AppendToHeap(int value) {
  if (size_ == kInline) {
    heap_.assign(inline_.begin(), inline_.end());
  }
  heap_.push_back(value);
  ++size_;
}

void LiteralList::SortItems() {
  // Resolvents arrive sorted from MergeSorted; only the check is left to do for them.
  if (!std::is_sorted(begin(), end())) {
    std::sort(Data(), Data() + size_);
  }
}

int LiteralList::IndexOf(int value) const {
  const int* found = std::find(begin(), end(), value);
  return found == end() ? -1 : static_cast<int>(found - begin());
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
