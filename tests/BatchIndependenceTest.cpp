// tavrion-batch independence, run as a user runs it: the example calculi against the answers
// their comments state, every model and certificate confirmed by an evaluator of the test's own
// (every axiom over every row, the witness row, modus ponens) and by check, the exact text
// output, bad files and command lines, outputs that cannot be written, an axiom whose time runs
// out, and an interrupt.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <csignal>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BatchRun.h"
#include "ChildProcess.h"
#include "TestSupport.h"

namespace tavrion {
namespace {

using nlohmann::json;
using test_support::ReadFile;
using test_support::RunBatch;
using test_support::TempDir;
using test_support::WriteFile;

// Runs the independence command in child processes and judges its files, text and exit status. A
// model travels from the JSON answer through TablesOf into flat tables, which Evaluator reads for
// one formula and row, FirstFailure walks over the rows, and ModusPonensPreserved scans pair by
// pair. ConfirmModel joins those results with what the check command says about the certificate,
// so a model must satisfy two separate judges. CheckExample drives that path from a list of
// expected answers, while the later tests compare exact text, error messages, time limits and the
// effect of a signal. The tests share no state, since each works in its own temporary directory.
std::string Example(std::string_view name) {
  return std::string(TAVRION_EXAMPLES_DIR) + "/calculi/" + std::string(name);
}

// ---- an evaluator of the test's own, for the standard reading ----
//
//   implication := disjunction [ "->" implication ]
//   disjunction := conjunction { "v" conjunction }
//   conjunction := unary { "&" unary }
//   unary       := "~" unary | letter | "(" implication ")"

struct Tables {
  int Values = 0;
  std::map<std::string, std::vector<int>> Entries;  // "~": x; others: x * Values + y
};

// Computes the value while it parses, without building a tree: each grammar rule is a method that
// returns the value of the part it consumed. It keeps references to the tables and the assignment,
// so both must outlive it.
class Evaluator {
 public:
  Evaluator(const Tables& tables, const std::map<char, int>& assignment)
      : tables_(tables), assignment_(assignment) {}

  // Blanks are dropped first, so that Take can match tokens without skipping space. The text and
  // the position are both reset, which lets one evaluator serve several formulas.
  int Value(std::string_view text) {
    text_.clear();
    for (const char c : text) {
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
        text_ += c;
      }
    }
    at_ = 0;
    const int value = Implication();
    // A parser that stops early would return the value of a prefix. For "A->B)" it stops at
    // position 4 of 5, and this comparison reports it, although the value is still returned.
    EXPECT_EQ(at_, text_.size()) << text;
    return value;
  }

 private:
  int Binary(const std::string& op, int x, int y) const {
    // With 3 values, x = 1 and y = 2 read entry 1 * 3 + 2 = 5. A connective without a table makes
    // at() throw, but the index itself is unchecked, so both operands must lie below Values.
    return tables_.Entries.at(op)[static_cast<size_t>(x * tables_.Values + y)];
  }
  // Moves the position past the token only on a match, so a caller can try one token after another
  // at the same place. At the end of the text the remaining view is empty and nothing matches. The
  // "v" of disjunction cannot be confused with a letter, because letters are upper case.
  bool Take(std::string_view token) {
    if (std::string_view(text_).substr(at_).starts_with(token)) {
      at_ += token.size();
      return true;
    }
    return false;
  }
  int Implication() {
    const int left = Disjunction();
    // The recursion on the right side groups implications to the right: A->B->C is read as
    // A->(B->C). The left side is already evaluated, so the text is consumed in reading order.
    return Take("->") ? Binary("->", left, Implication()) : left;
  }
  int Disjunction() {
    int value = Conjunction();
    // The loop groups to the left, so AvBvC is (AvB)vC. A searched table need not be associative,
    // so another grouping could give another value.
    while (Take("v")) {
      value = Binary("v", value, Conjunction());
    }
    return value;
  }
  int Conjunction() {
    int value = Unary();
    // Conjunction is parsed below disjunction and so binds tighter: AvB&C is Av(B&C). Like
    // disjunction, it groups to the left.
    while (Take("&")) {
      value = Binary("&", value, Unary());
    }
    return value;
  }
  int Unary() {
    if (Take("~")) {
      // Negation takes the nearest unary part and nothing more: ~A&B is (~A)&B, and ~~A looks up
      // the table twice, innermost first.
      return tables_.Entries.at("~")[static_cast<size_t>(Unary())];
    }
    if (Take("(")) {
      const int value = Implication();
      EXPECT_TRUE(Take(")")) << text_;
      return value;
    }
    // This expectation does not stop the function, so the next line still needs the bounds test
    // before it reads a character. At the end of the text it falls back to 'A', and at() throws if
    // that letter, or a stray symbol read in its place, has no assigned value.
    EXPECT_LT(at_, text_.size());
    const char letter = at_ < text_.size() ? text_[at_++] : 'A';
    return assignment_.at(letter);
  }

  const Tables& tables_;
  const std::map<char, int>& assignment_;
  std::string text_;
  size_t at_ = 0;
};

std::vector<char> LettersOf(std::string_view text) {
  std::vector<char> letters;
  for (const char c : text) {
    if (c >= 'A' && c <= 'Z' && std::find(letters.begin(), letters.end(), c) == letters.end()) {
      letters.push_back(c);
    }
  }
  // Sorting makes the row order independent of where letters appear: "B->(A->B)" gives A, B, so A
  // is the outermost letter in FirstFailure. The printed witness is compared with that order.
  std::sort(letters.begin(), letters.end());
  return letters;
}

// The first row, first letter outermost, in which the text is not designated.
std::optional<std::map<char, int>> FirstFailure(std::string_view text, const Tables& tables,
                                                const std::vector<int>& designated) {
  const std::vector<char> letters = LettersOf(text);
  std::vector<int> row(letters.size(), 0);
  while (true) {
    std::map<char, int> assignment;
    for (size_t i = 0; i < letters.size(); ++i) {
      assignment[letters[i]] = row[i];
    }
    const int value = Evaluator(tables, assignment).Value(text);
    if (std::find(designated.begin(), designated.end(), value) == designated.end()) {
      // The formula's value is stored under '=', a key that no letter can take, so that one map
      // comparison covers both the row and the value it gives.
      assignment['='] = value;
      return assignment;
    }
    // Counts like an odometer with the last letter fastest. With 3 values, row 0 2 wraps its last
    // place to 0 and carries, giving 1 0. From 2 2 both places wrap and i reaches 0, which means
    // that the rows are exhausted without a failure.
    size_t i = row.size();
    while (i > 0 && ++row[i - 1] == tables.Values) {
      row[--i] = 0;
    }
    if (i == 0) {
      return std::nullopt;
    }
  }
}

// Looks for a designated x with a designated x->y and an undesignated y; one such pair breaks the
// rule. With 2 designated and the row 0 1 2 for x = 2, only y = 2 makes x->y designated, so that
// table passes. The tables must contain "->", or at() throws.
bool ModusPonensPreserved(const Tables& tables, const std::vector<int>& designated) {
  const auto in = [&](int v) {
    return std::find(designated.begin(), designated.end(), v) != designated.end();
  };
  for (int x = 0; x < tables.Values; ++x) {
    for (int y = 0; y < tables.Values; ++y) {
      if (in(x) && in(tables.Entries.at("->")[static_cast<size_t>(x * tables.Values + y)]) &&
          !in(y)) {
        return false;
      }
    }
  }
  return true;
}

// Flattens the nested rows of a binary connective in order, so that row x starts at x * Values, as
// Binary expects. The rows [2,1,1], [2,2,2], [0,1,2] become 2 1 1 2 2 2 0 1 2. The table of "~" is
// a plain list and is copied entry by entry.
Tables TablesOf(const json& answer) {
  Tables tables;
  tables.Values = answer["values"].get<int>();
  for (const auto& [symbol, entries] : answer["tables"].items()) {
    std::vector<int>& flat = tables.Entries[symbol];
    for (const json& entry : entries) {
      if (entry.is_array()) {
        for (const json& value : entry) {
          flat.push_back(value.get<int>());
        }
      } else {
        flat.push_back(entry.get<int>());
      }
    }
  }
  return tables;
}

// A model of the output: every other axiom of the calculus (as its certificate lists them)
// holds, this one fails first at the witness row, modus ponens preserves designation; and check
// gives the certificate's formulas the verdicts that the certificate requires.
void ConfirmModel(const json& document, size_t index, const std::string& certificate,
                  const TempDir& dir) {
  const json& answer = document["axioms"][index];
  const Tables tables = TablesOf(answer);
  const std::vector<int> designated = answer["designated"].get<std::vector<int>>();
  // Under "ignore" a model owes nothing to modus ponens, and its tables may lack "->", which
  // ModusPonensPreserved would look up.
  if (document["modus_ponens"] == "require") {
    EXPECT_TRUE(ModusPonensPreserved(tables, designated)) << answer["name"];
  }

  const test_support::ChildOutcome check = RunBatch({"check", "--json", certificate}, dir);
  // The output is parsed next, so a failed run must stop here. The assertion leaves this function
  // alone; CheckExample goes on with its next axiom.
  ASSERT_EQ(check.Status, 0) << check.Err;
  const json verdicts = json::parse(check.Out);
  // The certificate lists its values by name or number, while the answer gives their count, so the
  // list's length is what can be compared.
  EXPECT_EQ(verdicts["header"]["values"].size(), answer["values"].get<size_t>());
  EXPECT_EQ(verdicts["header"]["designated"], answer["designated"]);
  if (document["modus_ponens"] == "require") {
    EXPECT_EQ(verdicts["modus_ponens"]["preserved"], true);
  }
  bool seen = false;
  for (const json& formula : verdicts["formulas"]) {
    const std::string text = formula["text"];
    // The formula comes from the certificate by way of check, the tables from the JSON answer.
    // Evaluating one with the other ties the two outputs together: a certificate written for a
    // different model would show up here or in the verdicts below.
    const std::optional<std::map<char, int>> failure = FirstFailure(text, tables, designated);
    const bool asked = formula["name"] == answer["name"];
    seen = seen || asked;
    EXPECT_EQ(failure.has_value(), asked) << text << " in the model of " << answer["name"];
    EXPECT_EQ(formula["valid"], !asked) << certificate << " " << formula["name"];
    EXPECT_EQ(formula["require"], asked ? "fail" : "hold") << certificate;
    // A missing failure has been reported above and must not be dereferenced. The witness has to
    // equal the first failing row, not just some failing row, and the formula's value is added
    // under '=' to match the map from FirstFailure.
    if (asked && failure) {
      std::map<char, int> witness;
      for (const auto& [letter, value] : answer["witness"]["assignment"].items()) {
        witness[letter[0]] = value.get<int>();
      }
      witness['='] = answer["witness"]["value"].get<int>();
      EXPECT_EQ(witness, *failure) << text;
    }
  }
  // If the certificate left out the axiom in question, the loop would find the others valid and
  // pass, so its presence is checked separately.
  EXPECT_TRUE(seen) << certificate;
  const test_support::ChildOutcome text = RunBatch({"check", certificate}, dir);
  EXPECT_NE(text.Out.find("\ndemands: met, each formula holds or fails as required\n"),
            std::string::npos)
      << text.Out;
}

struct Expected {
  std::string Name;
  std::string Answer;  // "independent", "no model"
  int Values = 0;      // of an independent axiom's model
  std::vector<int> Designated;
};

// Answers are matched by position with the document's axioms, not looked up by name, so they must
// follow the order in which the run reports them.
struct ExampleCase {
  std::string File;
  std::vector<std::string> Options;
  std::vector<Expected> Answers;
};

Expected Independent(std::string name, int values, std::vector<int> designated) {
  return Expected{std::move(name), "independent", values, std::move(designated)};
}

// The zero and the empty list are not compared: for this answer CheckExample looks at the largest
// size searched and at the absence of a certificate instead.
Expected NoModel(std::string name) {
  return Expected{std::move(name), "no model", 0, {}};
}

// Runs an example as a case says and checks each answer, model and certificate.
void CheckExample(const ExampleCase& c) {
  SCOPED_TRACE(c.File);
  const TempDir dir;
  std::vector<std::string> arguments = {"independence", Example(c.File),  "--format",
                                        "json",         "--certificates", dir.File("certificates")};
  arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
  const test_support::ChildOutcome run = RunBatch(arguments, dir);
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  const json document = json::parse(run.Out);
  // The counts must agree before the loop, because indexing a const JSON array past its end is
  // undefined.
  ASSERT_EQ(document["axioms"].size(), c.Answers.size());
  for (size_t k = 0; k < c.Answers.size(); ++k) {
    const Expected& expected = c.Answers[k];
    const json& answer = document["axioms"][k];
    SCOPED_TRACE(expected.Name);
    EXPECT_EQ(answer["name"], expected.Name);
    EXPECT_EQ(answer["answer"], expected.Answer);
    const std::string certificate = dir.File("certificates/" + expected.Name + ".toml");
    if (expected.Answer == "independent") {
      EXPECT_EQ(answer["values"], expected.Values);
      EXPECT_EQ(answer["designated"], expected.Designated);
      ConfirmModel(document, k, certificate, dir);
    } else {
      // The claim reaches exactly as far as the search did: with "2..3" the answer must say 3. No
      // certificate may exist, since there is no model to certify.
      EXPECT_EQ(answer["up_to_values"], document["values"]["max"]);
      EXPECT_FALSE(std::filesystem::exists(certificate));
    }
  }
}

// Names repeat between calculi with different results, so an answer belongs to its file: L6 needs
// 3 values in the first case and 2 in the intuitionistic one. L2 of the latter appears twice, with
// no model up to 3 values and then with a 4-valued one when it is searched alone.
TEST(BatchIndependence, ExamplesGiveTheAnswersTheirCommentsStateAndEveryModelChecks) {
  const std::vector<ExampleCase> cases = {
      {"independence-l1-l11.toml",
       {"--values", "2..3"},
       {NoModel("L1"), NoModel("L2"), Independent("L3", 2, {1}), Independent("L4", 2, {1}),
        Independent("L5", 2, {1}), Independent("L6", 3, {2}), Independent("L7", 3, {1, 2}),
        Independent("L8", 2, {1}), NoModel("L9"), Independent("L10", 2, {1}),
        Independent("L11", 3, {2})}},
      {"lukasiewicz.toml",
       {},
       {Independent("A1", 3, {2}), Independent("A2", 3, {2}), Independent("A3", 2, {1})}},
      // L1 takes the same searches here as in the test below, the slow ones; it is left to the
      // run up to 3 values.
      {"intuitionistic.toml",
       {"--values", "2..3"},
       {NoModel("L1"), NoModel("L2"), Independent("L3", 2, {1}), Independent("L4", 2, {1}),
        Independent("L5", 2, {1}), Independent("L6", 2, {1}), Independent("L7", 2, {1}),
        Independent("L8", 2, {1}), Independent("L9", 2, {1}), Independent("L10", 2, {1})}},
      {"intuitionistic.toml", {"--axiom", "L2"}, {Independent("L2", 4, {3})}},
  };
  for (const ExampleCase& c : cases) {
    CheckExample(c);
  }
}

// None with fewer values (the test above), nor with fewer designated: the 4-valued searches with
// one and two designated run to their end first. A test of its own, the slowest of this file.
TEST(BatchIndependence, AxiomL1NeedsFourValuesWithThreeDesignated) {
  // With 1, 2 and 3 designated, 0 is the sole value that counts as a failure, so the witness row
  // must make L1 exactly 0.
  CheckExample({"independence-l1-l11.toml",
                {"--values", "2..4", "--axiom", "L1"},
                {Independent("L1", 4, {1, 2, 3})}});
}

// The seconds column varies from run to run; everything else is exact.
std::string WithoutSeconds(const std::string& out) {
  // The blanks before the number are replaced too, because the padding changes with the number's
  // width. The newline in the pattern confines the match to a number that ends its line.
  return std::regex_replace(out, std::regex(R"( +\d+\.\d{3}\n)"), "  S\n");
}

// K = A->A follows from A1 and A2 by modus ponens (A2 with A := A, B := A->A, C := A, then A1
// twice), so no matrix in which A1 and A2 hold and modus ponens preserves designation lets K
// fail: its answer can only be "no model".
constexpr std::string_view kSkk =
    "connectives = [\"->\"]\nvalues = \"2..3\"\n"
    "[[axiom]]\nname = \"A1\"\ntext = \"A->(B->A)\"\n"
    "[[axiom]]\nname = \"A2\"\ntext = \"(A->(B->C))->((A->B)->(A->C))\"\n"
    "[[axiom]]\nname = \"K\"\ntext = \"A->A\"\n";

// The matrices searched count what the rows leave to try once they narrow the entries.
TEST(BatchIndependence, TextOutputIsTheTableThenEachModel) {
  const TempDir dir;
  WriteFile(dir.File("c.toml"), kSkk);
  const test_support::ChildOutcome run = RunBatch({"independence", "c.toml"}, dir);
  ASSERT_EQ(run.Status, 0) << run.Err;
  // The witness rows can be traced by hand. For A1 at A = 0, B = 0: 0->0 is 2, then 0->2 is 1,
  // which is not designated. For A2 at 0 0 1: B->C is 0 and A->0 is 2 on the left; A->B is 2, A->C
  // is 0 and 2->0 is 0 on the right; finally 2->0 is 0.
  EXPECT_EQ(WithoutSeconds(run.Out),
            "c.toml: 3 axioms, standard reading, connectives ->, modus ponens required, 2 to 3 "
            "values\n"
            "\n"
            "axiom  answer                   values  designated  searched (matrices)  seconds\n"
            "A1     independent              3       2                            53  S\n"
            "A2     independent              3       2                            15  S\n"
            "K      no model up to 3 values  -       -                           204  S\n"
            "\n"
            "A1: 3 values, designated 2\n"
            "  A1  A->(B->A)  A B  not valid:  0 0  1\n"
            "\n"
            "  x->y  0 1 2\n"
            "  0     2 1 1\n"
            "  1     2 2 2\n"
            "  2     0 1 2\n"
            "\n"
            "A2: 3 values, designated 2\n"
            "  A2  (A->(B->C))->((A->B)->(A->C))  A B C  not valid:  0 0 1  0\n"
            "\n"
            "  x->y  0 1 2\n"
            "  0     2 0 2\n"
            "  1     2 2 2\n"
            "  2     0 0 2\n");

  // The same models in the JSON document, and their certificates.
  const test_support::ChildOutcome json_run =
      RunBatch({"independence", "c.toml", "--format", "json", "--certificates", "out"}, dir);
  ASSERT_EQ(json_run.Status, 0) << json_run.Err;
  const json document = json::parse(json_run.Out);
  EXPECT_EQ(document["axioms"][2]["answer"], "no model");
  // K has no model and therefore no certificate, so the loop stops after the first two axioms,
  // whose files are out/A1.toml and out/A2.toml.
  for (size_t k = 0; k < 2; ++k) {
    ConfirmModel(document, k, dir.File("out/A" + std::to_string(k + 1) + ".toml"), dir);
  }
}

TEST(BatchIndependence, BadFilesAreToldAtTheirLineAndColumnWithStatusTwo) {
  const std::string start = "connectives = [\"->\", \"~\"]\n";
  const std::string axiom = "[[axiom]]\nname = \"A1\"\ntext = \"A->A\"\n";
  struct Case {
    std::string Name;
    std::string File;
    std::string Message;
  };
  // The last case is refused for size before any search: 8 letters at 10 values make 100000000
  // rows, above the limit of 16777216 even before the factor for connectives.
  const std::vector<Case> cases = {
      {"not TOML", "connectives = [\n",
       "c.toml:1:17: Error while parsing array: encountered end-of-file"},
      {"unknown key", start + "rules = 1\n" + axiom, "c.toml:2:1: unknown key 'rules'"},
      {"no connectives", axiom,
       "c.toml:1:1: missing 'connectives', the list of the connectives whose tables are "
       "searched"},
      {"an unknown connective", "connectives = [\"->\", \"<->\"]\n" + axiom,
       R"(c.toml:1:22: 'connectives' must be a list of connectives, each "->", "~", "&" or "v")"},
      {"a connective twice", "connectives = [\"->\", \"->\"]\n" + axiom,
       "c.toml:1:22: connective '->' is listed twice"},
      {"values out of range", start + "values = \"2..17\"\n" + axiom,
       R"(c.toml:2:10: 'values' must be a range "MIN..MAX" or a whole number, from 2 to 16 values)"},
      {"values backwards", start + "values = \"4..3\"\n" + axiom,
       R"(c.toml:2:10: 'values' must be a range "MIN..MAX" or a whole number, from 2 to 16 values)"},
      {"modus ponens without ->", "connectives = [\"~\"]\n" + axiom,
       "c.toml:1:15: modus ponens is the rule unless the file says modus_ponens = \"ignore\", "
       "and it needs \"->\" among the 'connectives'"},
      {"an unknown rule word", start + "modus_ponens = \"maybe\"\n" + axiom,
       R"(c.toml:2:16: 'modus_ponens' must be "require" or "ignore")"},
      {"no axiom", start, "c.toml:1:1: no [[axiom]]: a calculus needs at least one axiom"},
      {"axiom not a table", start + "axiom = 1\n",
       "c.toml:2:9: 'axiom' must be an array of tables, each headed [[axiom]]"},
      {"axiom without text", start + "[[axiom]]\nname = \"A1\"\n",
       "c.toml:2:1: an [[axiom]] needs a 'text'"},
      {"unknown axiom key", start + "[[axiom]]\ntext = \"A\"\nrequire = \"fail\"\n",
       "c.toml:4:1: unknown key 'require' in an [[axiom]]"},
      {"a formula error at its character", start + "[[axiom]]\nname = \"X\"\ntext = \"A->(B\"\n",
       "c.toml:4:12: unmatched '('"},
      {"a connective not listed", start + "[[axiom]]\nname = \"X\"\ntext = \"A->(AvB)\"\n",
       "c.toml:4:14: 'v' is not among the file's 'connectives'"},
      {"a name that is no file name", start + "[[axiom]]\nname = \"../x\"\ntext = \"A\"\n",
       "c.toml:3:8: the axiom's name '../x' cannot name its certificate file: give a 'name' of "
       "letters, digits, '_', '-' and '.', not starting with '.', at most 100 characters"},
      {"a text as the name", start + "[[axiom]]\ntext = \"A->A\"\n",
       "c.toml:3:8: the axiom's name 'A->A' cannot name its certificate file: give a 'name' of "
       "letters, digits, '_', '-' and '.', not starting with '.', at most 100 characters"},
      {"names alike but for case", start + axiom + "[[axiom]]\nname = \"a1\"\ntext = \"A\"\n",
       "c.toml:6:8: the axiom name 'a1' is taken by an earlier axiom ('A1')"},
      {"too large to search",
       start + "values = 10\n[[axiom]]\nname = \"X\"\n"
               "text = \"A->B->C->D->E->F->G->H\"\n",
       "c.toml:5:8: the axioms up to this one are too large to search at 10 values: their truth "
       "tables come to more than 16777216 rows times (connectives + 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TempDir dir;
    WriteFile(dir.File("c.toml"), c.File);
    const test_support::ChildOutcome run = RunBatch({"independence", "c.toml"}, dir);
    EXPECT_EQ(run.Status, 2);
    // The whole of standard error is compared, so a second message or a missing newline fails as
    // well.
    EXPECT_EQ(run.Err, c.Message + "\n");
    EXPECT_EQ(run.Out, "");
  }
}

TEST(BatchIndependence, BadCommandLinesGetStatusTwo) {
  struct Case {
    std::vector<std::string> Arguments;
    std::string Message;  // a part of standard error
  };
  const std::string file = Example("lukasiewicz.toml");
  const std::vector<Case> cases = {
      {{"independence"}, "CALCULUS is required"},
      {{"independence", file, "--values", "1..3"}, "'1..3' is not a range MIN..MAX"},
      {{"independence", file, "--values", "4..2"}, "'4..2' is not a range MIN..MAX"},
      {{"independence", file, "--format", "xml"}, "xml"},
      {{"independence", file, "--jobs", "0"}, "'0' is not a number of jobs from 1 to 1024"},
      {{"independence", file, "--max-seconds", "-1"}, "is not a number of seconds above 0"},
      {{"independence", file, "--axiom", "L1"}, "has no axiom named 'L1'"},
      {{"independence", "missing.toml"}, "missing.toml: cannot open: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Arguments.back());
    const TempDir dir;
    // The run starts in an empty temporary directory, which is why missing.toml cannot be found
    // there.
    const test_support::ChildOutcome run = RunBatch(c.Arguments, dir);
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
  }
}

TEST(BatchIndependence, AnOutputOrCertificateThatCannotBeWrittenGivesStatusOne) {
  const TempDir dir;
  const std::string file = Example("lukasiewicz.toml");
  // A plain file already holds the name, so no directory can be created there or beneath it,
  // whatever the permissions.
  WriteFile(dir.File("taken"), "a file, not a directory");
  const test_support::ChildOutcome taken =
      RunBatch({"independence", file, "--certificates", "taken"}, dir);
  EXPECT_EQ(taken.Status, 1);
  EXPECT_NE(taken.Err.find("Cannot create directory taken"), std::string::npos) << taken.Err;

  const test_support::ChildOutcome inside =
      RunBatch({"independence", file, "--certificates", "taken/inside"}, dir);
  EXPECT_EQ(inside.Status, 1);
  EXPECT_NE(inside.Err.find("taken/inside"), std::string::npos) << inside.Err;
#ifndef _WIN32
  // The device /dev/full opens normally and refuses writes with "no space left". The failure
  // therefore arises while writing, and both formats must turn it into status 1.
  for (const std::string format : {"text", "json"}) {
    const test_support::ChildOutcome full =
        RunBatch({"independence", file, "--format", format}, dir, "/dev/full");
    EXPECT_EQ(full.Status, 1) << format;
    EXPECT_EQ(full.Err, "tavrion-batch: cannot write the output: No space left on device\n");
  }
#endif
}

TEST(BatchIndependence, AnAxiomWhoseTimeRunsOutIsOpenWithTheSizesLeft) {
  const TempDir dir;
  const test_support::ChildOutcome run =
      RunBatch({"independence", Example("independence-l1-l11.toml"), "--axiom", "L9", "--axiom",
                "L3", "--values", "4..5", "--max-seconds", "1", "--format", "json"},
               dir);
  // An axiom left open is an answer, not an error, so the status stays 0. L3 is asked after L9 and
  // still gets its answer below, which shows that the time limit of one axiom does not end the
  // run.
  ASSERT_EQ(run.Status, 0) << run.Err;
  const json document = json::parse(run.Out);
  ASSERT_EQ(document["axioms"].size(), 2U);
  const json& l9 = document["axioms"][0];
  EXPECT_EQ(l9["name"], "L9");
  EXPECT_EQ(l9["answer"], "open");
  // Its 4-valued searches take seconds, its first 5-valued one far longer (see README): what
  // remains is the sizes from the one the second ran out in, the 5-valued ones among them.
  const json sizes = json::parse(R"([{"values": 4, "designated": 1},
      {"values": 4, "designated": 2}, {"values": 4, "designated": 3},
      {"values": 5, "designated": 1}, {"values": 5, "designated": 2},
      {"values": 5, "designated": 3}, {"values": 5, "designated": 4}])");
  const size_t left = l9["remaining"].size();
  // Seven sizes are left if time ran out in the very first search, and four if the 4-valued ones
  // finished. The upper bound also keeps the iterator below from going before the start of the
  // list.
  ASSERT_GE(left, 4U);
  ASSERT_LE(left, sizes.size());
  // The remaining sizes must be an unbroken tail of the list. With five left, that is 4 values
  // with 3 designated, then the four 5-valued sizes.
  EXPECT_EQ(l9["remaining"],
            json(std::vector<json>(sizes.end() - static_cast<long>(left), sizes.end())));
  EXPECT_EQ(document["axioms"][1]["answer"], "independent");
}

#ifndef _WIN32
// POSIX only: the test sends the run SIGINT. L3 is answered at once, L9's first 5-valued search
// does not end for minutes.
TEST(BatchIndependence, AnInterruptStopsTheSearchesAndTheOutputHoldsTheAnswersSoFar) {
  for (const std::string format : {"text", "json"}) {
    SCOPED_TRACE(format);
    const TempDir dir;
    test_support::ChildOptions options;
    options.WorkingDirectory = dir.String();
    options.OutputFile = dir.File("out.txt");
    test_support::ChildProcess run = test_support::ChildProcess::Start(
        test_support::BatchCommand({"independence", Example("independence-l1-l11.toml"), "--axiom",
                                    "L3", "--axiom", "L9", "--values", "2..5", "--format", format}),
        options);
    // The text's L3 line shows when L3 is answered; the JSON document waits for the end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (format == "text" && ReadFile(dir.File("out.txt")).find("\nL3 ") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The JSON form gives no sign of progress, so a fixed second has to cover the start and L3's
    // answer. A signal sent before that answer would leave no axiom in the document. In the text
    // form L3 has normally been seen already, and a short pause is enough.
    std::this_thread::sleep_for(std::chrono::milliseconds(format == "json" ? 1000 : 50));
    ::kill(run.Pid(), SIGINT);
    const test_support::ChildOutcome outcome = run.Wait();
    // By the shell's convention, a run ended by a signal reports 128 plus its number, and SIGINT
    // is 2. The output file is read after the wait, when nothing more is being written to it.
    EXPECT_EQ(outcome.Status, 130) << outcome.Err;
    const std::string out = ReadFile(dir.File("out.txt"));
    if (format == "text") {
      // 20 matrices: the rows narrow the entries before they are decided, and "v" is tried
      // on its own before "&" is searched.
      EXPECT_TRUE(std::regex_search(out, std::regex(R"(\nL3 +independent +2 +1 +20 )"))) << out;
      // An axiom whose search was interrupted gets no line at all, not even as open; the closing
      // line accounts for it as 1 of 2 answered.
      EXPECT_EQ(out.find("L9"), std::string::npos) << out;
      EXPECT_TRUE(out.ends_with("\nstopped by an interrupt (SIGINT): 1 of 2 axioms answered\n"))
          << out;
    } else {
      // Even after the signal the output must be a complete document that parses, with the
      // unanswered axiom left out of the list.
      const json document = json::parse(out);
      ASSERT_EQ(document["axioms"].size(), 1U) << out;
      EXPECT_EQ(document["axioms"][0]["name"], "L3");
      EXPECT_EQ(document["interrupted"], "SIGINT");
    }
  }
}
#endif

}  // namespace
}  // namespace tavrion
