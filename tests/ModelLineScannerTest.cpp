// The scanner of model lines against a reference that reads each line as a JSON tree, writes
// it back and compares (what merge did before it scanned): both must take and refuse the same
// lines, for the same reason, and take the same key from them. The lines are real ones of
// search --json (named values, escaped names, connectives of the file's own of every arity,
// two-digit values) and seeded random mutations of them (bytes changed, put in, taken out,
// lines cut short), and a table of changes that random bytes seldom make.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ModelLineReference.h"
#include "ModelLineScanner.h"
#include "TestSupport.h"

namespace tavrion {
namespace {

using test_support::Reference;
using test_support::Written;

std::vector<std::string> ModelLines(const std::string& fixture) {
  const std::string text =
      test_support::ReadFile(std::string(TAVRION_FIXTURES_DIR) + "/" + fixture);
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    if (line.starts_with("{\"model\":")) {
      lines.push_back(line);
    }
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

struct Verdict {
  ModelLineFault Fault;
  int Values;
  std::vector<uint8_t> Key;
};

// Both readers on `line` as model `number`, with the number of values known or (0) not.
void ExpectAgreement(ModelLineScanner& scanner, const std::string& line, uint64_t number,
                     int values) {
  Verdict expected{ModelLineFault::None, values, {}};
  expected.Fault = Reference(line, number, expected.Values, expected.Key);
  Verdict got{ModelLineFault::None, values, {}};
  got.Fault = scanner.Scan(line, number, got.Values, got.Key);
  ASSERT_EQ(got.Fault, expected.Fault) << line;
  if (got.Fault == ModelLineFault::None) {
    ASSERT_EQ(got.Key, expected.Key) << line;
    ASSERT_EQ(got.Values, expected.Values) << line;
  }
  ASSERT_EQ(scanner.Canonical(line, 1000), Written(line)) << line;
}

struct Fixture {
  const char* File;
  int Values;
};

constexpr Fixture kFixtures[] = {
    {"search-lines-named.jsonl", 4},
    {"search-lines-eleven.jsonl", 11},
    {"model-lines-l9-shard.jsonl", 3},
};

uint64_t NumberOf(const std::string& line) {
  return std::stoull(line.substr(std::string_view("{\"model\":").size()));
}

TEST(ModelLineScanner, TakesTheLinesSearchWritesAsTheTreeDoes) {
  ModelLineScanner scanner;
  for (const Fixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.File);
    const std::vector<std::string> lines = ModelLines(fixture.File);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
      for (const int values : {0, fixture.Values}) {
        ExpectAgreement(scanner, line, NumberOf(line), values);
        ExpectAgreement(scanner, line, NumberOf(line) + 1, values);
      }
      int values = fixture.Values;
      std::vector<uint8_t> key;
      EXPECT_EQ(scanner.Scan(line, NumberOf(line), values, key), ModelLineFault::None) << line;
    }
  }
}

// Changes that random bytes seldom make: numbers, escapes, keys twice, tables reordered or of
// other shapes, members search does not write.
TEST(ModelLineScanner, RefusesWhatTheTreeRefuses) {
  const std::vector<std::string> lines = ModelLines("search-lines-named.jsonl");
  ASSERT_FALSE(lines.empty());
  const std::string& line = lines[0];
  const std::vector<std::pair<std::string, std::string>> changes = {
      {R"("value":0)", R"("value":0.5)"},
      {R"("value":0)", R"("value":1e5)"},
      {R"("value":0)", R"("value":1e+05)"},
      {R"("value":0)", R"("value":100000.0)"},
      {R"("value":0)", R"("value":1.0E5)"},
      {R"("value":0)", R"("value":-0.0)"},
      {R"("value":0)", R"("value":-0)"},
      {R"("value":0)", R"("value":-12)"},
      {R"("value":0)", R"("value":18446744073709551615)"},
      {R"("value":0)", R"("value":18446744073709551616)"},
      {R"("value":0)", R"("value":-9223372036854775808)"},
      {R"("value":0)", R"("value":-9223372036854775809)"},
      {R"("value":0)", R"("value":00)"},
      {R"("value":0)", R"("value":[0,{"a":[]},{},[],null,true])"},
      {R"("name":")", R"("name":"\u001f)"},
      {R"("name":")", R"("name":"\u001F)"},
      {R"("name":")", R"("name":"\u0009)"},
      {R"("name":")", R"("name":"\t\b\f\r\n\\\")"},
      {R"("name":")", R"("name":"\/)"},
      {R"("name":")", R"("name":"\u00e9)"},
      {R"("name":")", "\"name\":\"\xc3\xa9"},
      {R"("name":")", "\"name\":\"\xc0\xa9"},
      {R"("name":")", "\"name\":\"\xed\xa0\x80"},
      {R"("name":")", "\"name\":\"\xf4\x90\x80\x80"},
      {R"("name":")", "\"name\":\"\x7f"},
      {R"("name":")", "\"name\":\"\xe0\x80\xa9"},
      {R"("name":")", "\"name\":\"\xe0\xa0\x80"},
      {R"("name":")", "\"name\":\"\xed\x9f\xbf"},
      {R"("name":")", "\"name\":\"\xf0\x80\x80\x80"},
      {R"("name":")", "\"name\":\"\xf0\x90\x80\x80"},
      {R"("name":")", "\"name\":\"\xf4\x8f\xbf\xbf"},
      {R"("name":")", "\"name\":\"\xf5\x80\x80\x80"},
      {R"("name":")", "\"name\":\"\xc2"},
      {R"("name":")", R"("x":1,"x":2,"name":")"},
      {R"("name":")",
       R"("extra":{"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"a":9},"name":")"},
      {R"("name":")",
       R"("extra":{"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9},"name":")"},
      {R"("name":")", R"("name":1,"nam":")"},
      {R"("valid":)", R"("valid":null,"vali":)"},
      {R"(,"witness":)", R"(,"valid":true,"witness":)"},
      {R"("connectives":{)", R"("connectives":{"~":[0,0,0,0],)"},
      {R"("connectives":{)", R"("connectives":{"x":1,)"},
      {R"("connectives":{)", R"("connectives":{"x":[0,1,2,3],)"},
      {R"("connectives":{)", R"("connectives":{"x":[[[[0]]]],)"},
      {R"("connectives":{)",
       R"("connectives":{"x":[[[[0,0,0,0],[0,0,0,0],[0,0,0,0],[0,0,0,0]]]],)"},
      {R"("connectives":{"~":)",
       R"("connectives":{"v":[[0,0,0,0],[0,0,0,0],[0,0,0,0],[0,0,0,0]],"~":)"},
      {R"("connectives":{"~":)", R"("connectives":{"top":3,"~":)"},
      {R"("connectives":{"~":)", R"("connectives":{"~":[0,1,2,3],"top":3,"~~":)"},
      {R"(,"->":)", R"(,"v":[[0,0,0,0],[0,0,0,0],[0,0,0,0],[0,0,0,0]],"->":)"},
      {R"(,"->":)", R"(,"~":[0,0,0,0],"->":)"},
      {R"(,"&":)", R"(,"v":7,"&":)"},
      {R"("formulas":[)", R"("formulas":[{"name":"n","valid":true},)"},
      {R"("formulas":[)", R"("formulas":[{"valid":true,"name":"n"},)"},
      {R"("formulas":[)", R"("formulas":[{},)"},
      {R"("formulas":[)", R"("formulas":[[],)"},
      {R"({"model":1,)", R"({"model":"1",)"},
      {R"({"model":1,)", R"({"model":1.0,)"},
      {R"({"model":1,)", R"({"model":01,)"},
      {R"({"model":1,)", R"({"model":2,)"},
      {R"({"model":1,)", R"({"model":[1],)"},
      {R"({"model":1,)", R"({"model":1,"model":1,)"},
      {R"({"model":1,)", R"({"connectives":{},"model":1,)"},
  };
  ModelLineScanner scanner;
  for (const auto& [from, to] : changes) {
    std::string changed = line;
    const size_t at = changed.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    changed.replace(at, from.size(), to);
    SCOPED_TRACE(changed);
    for (const int values : {0, 4}) {
      ExpectAgreement(scanner, changed, 1, values);
    }
  }
  // A table of the file's own as the first one, which then gives no number of values.
  std::string constant = line;
  constant.insert(constant.find('{', 1) + 1, R"("top":1,)");
  ExpectAgreement(scanner, constant, 1, 0);
  ExpectAgreement(scanner, constant, 1, 4);
  // Nothing is recursed into: a value nested far deeper than any stack allows.
  constexpr size_t kDeep = 1000000;
  std::string deep = line;
  deep.insert(deep.find(R"("name":")"),
              "\"deep\":" + std::string(kDeep, '[') + std::string(kDeep, ']') + ",");
  int values = 4;
  std::vector<uint8_t> key;
  EXPECT_EQ(scanner.Scan(deep, 1, values, key), ModelLineFault::None);
  EXPECT_FALSE(scanner.Canonical(deep, 16));
}

// Seeded mutations: a byte changed (to a random one or one of JSON's), one put in, one taken
// out, a piece repeated, the line cut short.
std::string Mutated(const std::string& line, std::mt19937& random) {
  constexpr std::string_view kJsonBytes = "{}[],:\"\\0123456789-+.eEtrufalsn ";
  std::string text = line;
  const auto pick = [&](size_t size) {
    return std::uniform_int_distribution<size_t>(0, size - 1)(random);
  };
  const auto byte = [&] {
    return pick(2) == 0 ? kJsonBytes[pick(kJsonBytes.size())] : static_cast<char>(pick(256));
  };
  const size_t changes = 1 + pick(3);
  for (size_t c = 0; c < changes && !text.empty(); ++c) {
    const size_t at = pick(text.size());
    switch (pick(5)) {
      case 0:
        text[at] = byte();
        break;
      case 1:
        text.insert(text.begin() + static_cast<ptrdiff_t>(at), byte());
        break;
      case 2:
        text.erase(at, 1);
        break;
      case 3:
        text.insert(at, text.substr(at, pick(12)));
        break;
      default:
        text.resize(at);
        break;
    }
  }
  return text;
}

TEST(ModelLineScanner, AgreesWithTheTreeOnMutatedLines) {
  constexpr int kMutantsPerFixture = 6000;
  ModelLineScanner scanner;
  std::mt19937 random(20261222);
  for (const Fixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.File);
    const std::vector<std::string> lines = ModelLines(fixture.File);
    ASSERT_FALSE(lines.empty());
    for (int m = 0; m < kMutantsPerFixture; ++m) {
      const std::string& line = lines[static_cast<size_t>(m) % lines.size()];
      const std::string mutant = Mutated(line, random);
      ExpectAgreement(scanner, mutant, NumberOf(line), m % 2 == 0 ? 0 : fixture.Values);
      if (HasFatalFailure()) {
        return;
      }
    }
  }
}

}  // namespace
}  // namespace tavrion
