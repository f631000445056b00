#include "ModelLineScanner.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <span>

namespace tavrion {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kMostValues = 16;
constexpr int kMostArity = 3;
constexpr size_t kFewKeys = 8;  // compared pairwise; more are sorted

// The keys of the standard tables as the line writes them, in its order and in the search's.
constexpr std::array<std::string_view, 4> kJsonOrder = {R"("~")", R"("->")", R"("&")", R"("v")"};
constexpr std::array<std::string_view, 4> kSearchOrder = {R"("->")", R"("~")", R"("&")", R"("v")"};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The end of `text` at `at`, or nullptr when the bytes there are not it.
const char* Literal(const char* at, const char* end, std::string_view text) {
  if (static_cast<size_t>(end - at) < text.size() || std::string_view(at, text.size()) != text) {
    return nullptr;
  }
  return at + text.size();
}

// The end of an escape at `at` (its backslash) as a JSON writer writes it: the short forms,
// and \u00xx in lower-case hexadecimal for the other control characters only.
const char* EscapeEnd(const char* at, const char* end) {
  if (end - at < 2) {
    return nullptr;
  }
  switch (at[1]) {
    case '"':
    case '\\':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
      return at + 2;
    case 'u':
      break;
    default:
      return nullptr;
  }
  constexpr int kHex = 16;
  if (end - at < 6 || at[2] != '0' || at[3] != '0' || (at[4] != '0' && at[4] != '1')) {
    return nullptr;
  }
  const char low = at[5];
  const int digit = IsDigit(low) ? low - '0' : (low >= 'a' && low <= 'f' ? low - 'a' + 10 : -1);
  const int code = (at[4] - '0') * kHex + digit;
  if (digit < 0 || code == '\b' || code == '\t' || code == '\n' || code == '\f' || code == '\r') {
    return nullptr;
  }
  return at + 6;
}

// The end of a character of two to four bytes of well-formed UTF-8 at `at`, or nullptr.
const char* Utf8End(const char* at, const char* end) {
  const auto byte = [&](ptrdiff_t i) { return static_cast<unsigned char>(at[i]); };
  const unsigned char first = byte(0);
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  ptrdiff_t size = 0;
  if (first >= 0xC2 && first <= 0xDF) {
    size = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    size = 3;
    low = first == 0xE0 ? 0xA0 : low;
    high = first == 0xED ? 0x9F : high;
  } else if (first >= 0xF0 && first <= 0xF4) {
    size = 4;
    low = first == 0xF0 ? 0x90 : low;
    high = first == 0xF4 ? 0x8F : high;
  } else {
    return nullptr;
  }
  if (end - at < size || byte(1) < low || byte(1) > high) {
    return nullptr;
  }
  for (ptrdiff_t i = 2; i < size; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) {
      return nullptr;
    }
  }
  return at + size;
}

// The end of the string at `at` (its opening quote) as a JSON writer writes it: UTF-8 as it
// is, control characters, quotes and backslashes escaped.
const char* StringEnd(const char* at, const char* end) {
  constexpr unsigned char kFirstPrintable = 0x20;
  constexpr unsigned char kFirstMultibyte = 0x80;
  if (at == end || *at != '"') {
    return nullptr;
  }
  ++at;
  while (at != nullptr && at != end) {
    const auto c = static_cast<unsigned char>(*at);
    if (c == '"') {
      return at + 1;
    }
    if (c == '\\') {
      at = EscapeEnd(at, end);
    } else if (c < kFirstPrintable) {
      return nullptr;
    } else if (c < kFirstMultibyte) {
      ++at;
    } else {
      at = Utf8End(at, end);
    }
  }
  return nullptr;
}

// Whether the decimal digits [at, end) are at most `most`, given as many digits or fewer.
bool AtMost(std::string_view digits, std::string_view most) {
  return digits.size() < most.size() || (digits.size() == most.size() && digits <= most);
}

// The end of a number with a fraction or an exponent: written as a JSON writer writes the
// double it reads as.
bool FloatWritten(std::string_view token) {
  const Json json = Json::parse(token, nullptr, false);
  return !json.is_discarded() && json.dump(-1, ' ', false, Json::error_handler_t::replace) == token;
}

// The end of the number at `at`: an integer in its one form (no leading zeros, no -0, within
// the 64-bit integers), or a number with a fraction or exponent written as its double is.
const char* NumberEnd(const char* at, const char* end) {
  const char* p = at;
  const bool negative = *p == '-';
  p += negative ? 1 : 0;
  if (p == end || !IsDigit(*p)) {
    return nullptr;
  }
  const char* digits = p;
  p += *p == '0' ? 1 : 0;
  while (p != end && IsDigit(*p) && *digits != '0') {
    ++p;
  }
  const std::string_view integer(digits, static_cast<size_t>(p - digits));
  bool whole = true;
  if (p != end && *p == '.') {
    whole = false;
    const char* fraction = ++p;
    while (p != end && IsDigit(*p)) {
      ++p;
    }
    if (p == fraction) {
      return nullptr;
    }
  }
  if (p != end && (*p == 'e' || *p == 'E')) {
    whole = false;
    ++p;
    p += p != end && (*p == '+' || *p == '-') ? 1 : 0;
    const char* exponent = p;
    while (p != end && IsDigit(*p)) {
      ++p;
    }
    if (p == exponent) {
      return nullptr;
    }
  }
  if (!whole) {
    return FloatWritten(std::string_view(at, static_cast<size_t>(p - at))) ? p : nullptr;
  }
  if (negative) {
    return integer != "0" && AtMost(integer, "9223372036854775808") ? p : nullptr;
  }
  return AtMost(integer, "18446744073709551615") ? p : nullptr;
}

const char* ScalarEnd(const char* at, const char* end) {
  switch (*at) {
    case '"':
      return StringEnd(at, end);
    case 't':
      return Literal(at, end, "true");
    case 'f':
      return Literal(at, end, "false");
    case 'n':
      return Literal(at, end, "null");
    default:
      break;
  }
  return *at == '-' || IsDigit(*at) ? NumberEnd(at, end) : nullptr;
}

// Whether [at, end) is an unsigned integer as NumberEnd took it, and its value.
bool UnsignedOf(const char* at, const char* end, uint64_t& value) {
  return at != end && IsDigit(*at) && std::from_chars(at, end, value).ptr == end;
}

}  // namespace

// A generic value: the arrays and objects open are a stack of their own, so that no depth of
// the input recurses.
const char* ModelLineScanner::Value(const char* at, const char* end) {
  open_.clear();
  key_starts_.clear();
  keys_.clear();
  top_items_ = 0;
  bool value_next = true;  // a value begins at `at`; else one ended just before it
  while (at != nullptr) {
    if (value_next) {
      at = Begin(at, end, value_next);
    } else if (open_.empty()) {
      return at;
    } else {
      at = Continue(at, end, value_next);
    }
  }
  return nullptr;
}

const char* ModelLineScanner::Begin(const char* at, const char* end, bool& value_next) {
  if (at == end) {
    return nullptr;
  }
  const char c = *at;
  if (open_.size() == 1) {
    top_items_ += open_[0] == '[' ? 1 : 0;
    if (open_[0] == '{' && top_key_ == R"("name")") {
      name_string_ = c == '"';
    } else if (open_[0] == '{' && top_key_ == R"("valid")") {
      valid_boolean_ = c == 't' || c == 'f';
    }
  }
  if (c != '[' && c != '{') {
    value_next = false;
    return ScalarEnd(at, end);
  }
  ++at;
  if (at != end && *at == (c == '[' ? ']' : '}')) {
    value_next = false;
    return at + 1;
  }
  if (open_.size() >= most_depth_) {
    return nullptr;
  }
  open_.push_back(c);
  value_next = true;
  if (c == '{') {
    key_starts_.push_back(keys_.size());
    return KeyEnd(at, end);
  }
  return at;
}

const char* ModelLineScanner::KeyEnd(const char* at, const char* end) {
  const char* after = StringEnd(at, end);
  if (after == nullptr || after == end || *after != ':') {
    return nullptr;
  }
  keys_.emplace_back(at, static_cast<size_t>(after - at));
  if (open_.size() == 1) {
    top_key_ = keys_.back();
  }
  return after + 1;
}

const char* ModelLineScanner::Continue(const char* at, const char* end, bool& value_next) {
  if (at == end) {
    return nullptr;
  }
  const char top = open_.back();
  if (*at == ',') {
    value_next = true;
    return top == '{' ? KeyEnd(at + 1, end) : at + 1;
  }
  if (*at != (top == '[' ? ']' : '}')) {
    return nullptr;
  }
  if (top == '{') {
    const size_t first = key_starts_.back();
    if (!Distinct(std::span<const std::string_view>(keys_).subspan(first))) {
      return nullptr;
    }
    keys_.resize(first);
    key_starts_.pop_back();
  }
  open_.pop_back();
  value_next = false;
  return at + 1;
}

// Keys are compared as written: each string has one written form.
bool ModelLineScanner::Distinct(std::span<const std::string_view> keys) {
  if (keys.size() <= kFewKeys) {
    for (size_t i = 0; i < keys.size(); ++i) {
      for (size_t j = i + 1; j < keys.size(); ++j) {
        if (keys[i] == keys[j]) {
          return false;
        }
      }
    }
    return true;
  }
  sorted_.assign(keys.begin(), keys.end());
  std::sort(sorted_.begin(), sorted_.end());
  return std::adjacent_find(sorted_.begin(), sorted_.end()) == sorted_.end();
}

bool ModelLineScanner::Canonical(std::string_view text, size_t most_depth) {
  most_depth_ = most_depth;
  const char* end = text.data() + text.size();
  const char* after = Value(text.data(), end);
  most_depth_ = std::numeric_limits<size_t>::max();
  return after == end;
}

const std::string& ModelLineScanner::TemplateFor(int values, int depth) {
  if (template_values_ != values) {
    template_values_ = values;
    templates_.assign(1, "_");
    leaves_.assign(1, 1);
    for (int d = 1; d <= kMostArity; ++d) {
      leaves_.push_back(leaves_.back() * static_cast<size_t>(values));
      std::string form = "[";
      for (int v = 0; v < values; ++v) {
        form += v == 0 ? "" : ",";
        form += templates_.back();
      }
      templates_.push_back(form + "]");
    }
  }
  return templates_[static_cast<size_t>(depth)];
}

// The table at `at` written as the table of `depth` operands of `values` values is, its
// entries appended; nullptr where it is not.
const char* ModelLineScanner::TableOfDepth(const char* at, const char* end, int values, int depth) {
  constexpr int kTen = 10;
  const std::string& form = TemplateFor(values, depth);
  if (values <= kTen) {  // every entry one digit: the table is as long as its form
    if (static_cast<size_t>(end - at) < form.size()) {
      return nullptr;
    }
    const size_t first = entries_.size();
    entries_.resize(first + leaves_[static_cast<size_t>(depth)]);
    uint8_t* entry = entries_.data() + first;
    for (size_t i = 0; i < form.size(); ++i) {
      const auto digit = static_cast<unsigned>(at[i] - '0');
      if (form[i] == '_') {
        if (digit >= static_cast<unsigned>(values)) {
          return nullptr;
        }
        *entry++ = static_cast<uint8_t>(digit);
      } else if (at[i] != form[i]) {
        return nullptr;
      }
    }
    return at + form.size();
  }
  for (const char c : form) {
    if (c != '_') {
      if (at == end || *at != c) {
        return nullptr;
      }
      ++at;
      continue;
    }
    if (at == end || !IsDigit(*at)) {
      return nullptr;
    }
    int value = *at++ - '0';
    if (value != 0 && at != end && IsDigit(*at)) {
      value = value * kTen + (*at++ - '0');
    }
    if (value >= values) {
      return nullptr;
    }
    entries_.push_back(static_cast<uint8_t>(value));
  }
  return at;
}

// A table at `at`, with its entries and number of operands when it is one of `values` values,
// else as any value (its arity -1).
const char* ModelLineScanner::TableAt(const char* at, const char* end, int values, Table& table) {
  table.First = entries_.size();
  table.Arity = -1;
  if (values >= 2 && values <= kMostValues) {
    int depth = 0;
    while (depth <= kMostArity && depth < end - at && at[depth] == '[') {
      ++depth;
    }
    if (depth <= kMostArity) {
      if (const char* after = TableOfDepth(at, end, values, depth); after != nullptr) {
        table.Arity = depth;
        table.Count = entries_.size() - table.First;
        return after;
      }
      entries_.resize(table.First);
    }
  }
  return Value(at, end);
}

// The object of the tables at `at`; `values` set from the first table when it is 0.
const char* ModelLineScanner::Tables(const char* at, const char* end, int& values) {
  tables_.clear();
  entries_.clear();
  table_keys_.clear();
  if (at == end || *at != '{' || ++at == end || *at == '}') {
    return nullptr;  // no object, or no table
  }
  while (true) {
    const char* key_end = StringEnd(at, end);
    if (key_end == nullptr || key_end == end || *key_end != ':') {
      return nullptr;
    }
    Table table;
    table.Key = std::string_view(at, static_cast<size_t>(key_end - at));
    at = key_end + 1;
    if (values == 0 && tables_.empty()) {  // the number of values: the first table's size
      if (Value(at, end) == nullptr) {
        return nullptr;
      }
      values = *at == '[' ? static_cast<int>(std::min<size_t>(top_items_, kMostValues + 1)) : 0;
    }
    at = TableAt(at, end, values, table);
    if (at == nullptr || at == end) {
      return nullptr;
    }
    tables_.push_back(table);
    table_keys_.push_back(table.Key);
    if (*at == '}') {
      return Distinct(table_keys_) ? at + 1 : nullptr;
    }
    if (*at++ != ',') {
      return nullptr;
    }
  }
}

// The list of formulas at `at`: each an object with a string "name" and a boolean "valid".
const char* ModelLineScanner::Formulas(const char* at, const char* end) {
  if (at == end || *at != '[' || ++at == end) {
    return nullptr;
  }
  if (*at == ']') {
    return at + 1;
  }
  while (at != end && *at == '{') {
    name_string_ = false;
    valid_boolean_ = false;
    at = Value(at, end);
    if (at == nullptr || !name_string_ || !valid_boolean_ || at == end) {
      return nullptr;
    }
    if (*at == ']') {
      return at + 1;
    }
    if (*at++ != ',') {
      return nullptr;
    }
  }
  return nullptr;
}

ModelLineFault ModelLineScanner::Scan(std::string_view line, uint64_t number, int& values,
                                      std::vector<uint8_t>& key) {
  const char* end = line.data() + line.size();
  const char* at = Literal(line.data(), end, R"({"model":)");
  const char* model = at;
  at = at != nullptr ? Value(at, end) : nullptr;
  uint64_t written = 0;
  const bool is_number = at != nullptr && UnsignedOf(model, at, written);
  int table_values = values;
  at = at != nullptr ? Literal(at, end, R"(,"connectives":)") : nullptr;
  at = at != nullptr ? Tables(at, end, table_values) : nullptr;
  at = at != nullptr ? Literal(at, end, R"(,"formulas":)") : nullptr;
  at = at != nullptr ? Formulas(at, end) : nullptr;
  if (at == nullptr || end - at != 1 || *at != '}') {
    return ModelLineFault::Form;
  }
  if (!is_number || written != number) {
    return ModelLineFault::Number;
  }
  values = values == 0 ? table_values : values;
  return Check(key);
}

// The standard tables first, in the line's order of them, each of its arity; then the file's
// own (where a standard one comes after one of those, it is taken as one of them). The key:
// the standard tables in search order, then the others in the line's.
ModelLineFault ModelLineScanner::Check(std::vector<uint8_t>& key) const {
  size_t at = 0;
  bool own = false;
  for (const Table& table : tables_) {
    while (at < kJsonOrder.size() && kJsonOrder[at] != table.Key) {
      ++at;
    }
    const bool standard = at < kJsonOrder.size();
    own = own || !standard;
    const int arity = table.Key == kJsonOrder[0] ? 1 : 2;
    if ((standard && own) || table.Arity < 0 || (standard && table.Arity != arity)) {
      return ModelLineFault::Tables;
    }
    at = standard ? at : 0;
  }
  key.clear();
  const auto append = [&](const Table& table) {
    const auto first = entries_.begin() + static_cast<ptrdiff_t>(table.First);
    key.insert(key.end(), first, first + static_cast<ptrdiff_t>(table.Count));
  };
  for (const std::string_view symbol : kSearchOrder) {
    for (const Table& table : tables_) {
      if (table.Key == symbol) {
        append(table);
      }
    }
  }
  for (const Table& table : tables_) {
    if (std::find(kJsonOrder.begin(), kJsonOrder.end(), table.Key) == kJsonOrder.end()) {
      append(table);
    }
  }
  return ModelLineFault::None;
}

}  // namespace tavrion
