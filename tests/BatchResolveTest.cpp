// tavrion-batch resolve, run as a user runs it: verdicts against Debian's cadical and the
// Resolution Experiment's report, every refutation and model checked by RefutationChecker.h,
// the exact messages for bad input, and the proof file written whole or not at all.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <filesystem>
#include <map>
#include <numeric>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BatchRun.h"
#include "ChildProcess.h"
#include "LratChecker.h"
#include "PlatformExpectations.h"
#include "RefutationChecker.h"
#include "TerminalRun.h"
#include "TestSupport.h"

namespace tavrion {
namespace {

using test_support::CheckModel;
using test_support::CheckRefutation;
using test_support::DimacsText;
using test_support::FileNames;
using test_support::Literals;
using test_support::ReadFile;
using test_support::TempDir;
using test_support::WriteFile;

using ProgramRun = test_support::ChildOutcome;

// Runs `tavrion-batch resolve ARGUMENTS`; standard output goes to `out` when given, else it is
// captured.
ProgramRun Resolve(const std::vector<std::string>& arguments, const std::string& out = "") {
  // The subcommand goes first and the caller's words follow unchanged, so a test can pass
  // malformed argument lists too. A test that needs piped input or a memory limit has to call
  // RunProgram with its own options, since this helper sets nothing but the output file.
  std::vector<std::string> words = {"resolve"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  test_support::ChildOptions options;
  if (!out.empty()) {
    options.OutputFile = out;
  }
  return test_support::RunBatch(words, options);
}

// What the standard output says, read as SAT tools' output is read.
struct Answer {
  // Holds one problem at a time: a later finding in ReadAnswer overwrites an earlier one, so a
  // wrong count of s lines is what shows when several things are wrong. Tests compare it with ""
  // before they rely on the other fields.
  std::string Error;  // what is wrong with the output's shape, or empty
  std::string Verdict;
  // The literals of the v lines in the order printed, joined over several lines if need be,
  // without the closing 0. It stays empty for the other verdicts.
  Literals Model;
  std::vector<std::string> Comments;  // without their "c "
};

// Accepts comment lines, then exactly one s line, then v lines if the verdict is SATISFIABLE.
// Reading goes on after a misplaced line, so the fields are filled as far as possible even when
// Error is set. Just a missing final line end, or no output, returns at once with the other fields
// empty.
Answer ReadAnswer(const std::string& out) {
  Answer answer;
  if (out.empty() || out.back() != '\n') {
    answer.Error = "the output does not end with a line end";
    return answer;
  }
  std::istringstream lines(out);
  std::string line;
  int s_lines = 0;
  // Once the 0 has been read, a further v line no longer matches the branch below and is reported
  // as out of place.
  bool model_ended = false;
  while (std::getline(lines, line)) {
    if (line.starts_with("c ")) {
      // The comment is still stored after this, so Comments may hold it; the Error is what tells
      // the caller that the order was wrong.
      if (s_lines > 0) {
        answer.Error = "a comment after the s line";
      }
      answer.Comments.push_back(line.substr(2));
    } else if (line.starts_with("s ")) {
      ++s_lines;
      // The v branch looks at this verdict, so a v line before the s line, or after "s
      // UNSATISFIABLE", falls through to the error for a misplaced line.
      answer.Verdict = line.substr(2);
    } else if (line.starts_with("v ") && answer.Verdict == "SATISFIABLE" && !model_ended) {
      std::istringstream words(line.substr(2));
      int literal = 0;
      // Extraction ends at the 0 or at the end of the line. In the second case the model simply
      // continues on the next v line, as long models are commonly wrapped.
      while (words >> literal) {
        if (literal == 0) {
          model_ended = true;
          break;
        }
        answer.Model.push_back(literal);
      }
      std::string rest;
      // For "v 1 2 0" reading the 0 reaches the end of the text and sets eof, so nothing is left
      // to look for. For "v 1 2 0 5" eof is not set, the 5 is read as a further word, and the line
      // is reported.
      if (!words.eof() && words >> rest) {
        answer.Error = "more after the 0 that ends the model";
      }
    } else {
      answer.Error = "a line out of place: '" + line + "'";
    }
  }
  // UNKNOWN also needs its s line but no model. The count is checked first because without an s
  // line there is no verdict by which to judge whether a model was due.
  if (s_lines != 1) {
    answer.Error = std::to_string(s_lines) + " s lines";
  } else if (answer.Verdict == "SATISFIABLE" && !model_ended) {
    answer.Error = "the model does not end with 0";
  }
  return answer;
}

// The refutation as the comment lines show it, as TraceCheck lines, for comparing with the proof
// file: "  ID  ~1v2  from L and R" becomes "ID -1 2 0 L R 0".
std::string RefutationOfComments(const std::vector<std::string>& comments) {
  // Group 1 is the clause's number, 2 its literals, 3 either "input" or the whole "from" phrase,
  // and 4 and 5 the two parents, which are empty for an input clause. The leading spaces are what
  // remains of the right-aligned number column once "c " has been cut off.
  static const std::regex kStep{"  +([0-9]+)  (\\S+) +(input|from ([0-9]+) and ([0-9]+))"};
  std::string trace;
  bool inside = false;
  std::smatch match;
  for (const std::string& comment : comments) {
    // Steps count just between this heading and the first line that is not a step, such as "proof
    // written to". A line of the same form before the heading is therefore not taken into the
    // trace.
    if (comment.starts_with("refutation: ")) {
      inside = true;
    } else if (inside && std::regex_match(comment, match, kStep)) {
      trace += match[1].str();
      // The empty clause is printed as a word but has no literals in TraceCheck: "  7  empty  from
      // 2 and 5" becomes "7 0 2 5 0". Without this test the word itself would be copied into the
      // trace as a literal.
      if (match[2] != "empty") {
        std::stringstream literals(match[2].str());
        std::string literal;
        // Splitting at 'v' turns "~1v2" into "~1" and "2", which are appended as " -1 2". The
        // order of the literals is kept, since the caller compares the result with the proof file
        // character by character.
        while (std::getline(literals, literal, 'v')) {
          trace += " " + (literal.starts_with('~') ? "-" + literal.substr(1) : literal);
        }
      }
      trace += " 0";
      // An input clause has no parents, so its two zeros stand side by side: "1 1 2 0 0". A
      // derived one names both parents between them: "10 -3 2 0 1 4 0".
      if (match[3] != "input") {
        trace += " " + match[4].str() + " " + match[5].str();
      }
      trace += " 0\n";
    } else {
      inside = false;
    }
  }
  return trace;
}

// Runs resolve on the clauses with a proof file and checks the answer whatever it is: the shape
// of the output, the exit status that goes with the verdict, a model that holds, a proof that
// checks and that the comment lines show too. Returns the run.
ProgramRun ResolveAndCheck(int variables, const std::vector<Literals>& clauses,
                           const TempDir& scratch, const std::string& strategy) {
  // The name is part of the contract with the callers: the cadical comparison reads "set.cnf" from
  // the same folder after this function returns, so the file must stay there with the clauses just
  // decided.
  const std::string cnf = scratch.File("set.cnf");
  const std::string proof = scratch.File("set.trace");
  // The folder is shared by many rounds. A proof left by an earlier unsatisfiable set would make
  // the check that a satisfiable set writes no proof fail.
  std::filesystem::remove(proof);
  WriteFile(cnf, DimacsText(variables, clauses));
  ProgramRun run = Resolve({cnf, "--strategy", strategy, "--proof", proof});
  const Answer answer = ReadAnswer(run.Out);
  EXPECT_EQ(answer.Error, "") << run.Out;
  EXPECT_EQ(run.Err, "");
  if (answer.Verdict == "UNSATISFIABLE") {
    EXPECT_EQ(run.Status, 20);
    // The trace is read before the LRAT run below, which writes to the same path and replaces it.
    const std::string trace = ReadFile(proof);
    EXPECT_EQ(CheckRefutation(trace, clauses), "") << trace;
    // Two separate outputs of one run must agree to the byte: numbers, order of the steps, order
    // of the literals and parents. The checker above shows that the proof is valid, and this shows
    // that the reader of the comment lines sees that same proof.
    EXPECT_EQ(RefutationOfComments(answer.Comments), trace) << run.Out;
    // The same refutation in LRAT format.
    const ProgramRun lrat =
        Resolve({cnf, "--strategy", strategy, "--proof", proof, "--proof-format", "lrat"});
    // The second run has to reach the same verdict, but its standard output is not compared; what
    // matters is the proof it leaves, which goes to a checker for its own format.
    EXPECT_EQ(lrat.Status, 20);
    EXPECT_EQ(test_support::CheckLrat(ReadFile(proof), clauses), "") << ReadFile(proof);
  } else if (answer.Verdict == "SATISFIABLE") {
    EXPECT_EQ(run.Status, 10);
    // The model is tested against the clauses as the caller gave them, not against what the
    // program says of its own check in the comment lines.
    EXPECT_EQ(CheckModel(answer.Model, variables, clauses), "") << run.Out;
    EXPECT_FALSE(std::filesystem::exists(proof));
  } else {
    // No bound is passed in this function, so UNKNOWN counts as a failure here, as does an output
    // without a verdict. Tests of the bounds call Resolve directly.
    ADD_FAILURE() << "verdict " << answer.Verdict << ", exit status " << run.Status;
  }
  return run;
}

// Random sets of three-literal clauses near the ratio of clauses to variables (4.26) where
// about half of them are satisfiable, decided by resolve and by cadical.
// For each strategy.
class AgainstCadical : public ::testing::TestWithParam<std::tuple<std::string, int>> {};

// How many sets of each size: 360 in the optimised build. Saturation under the sanitizers runs
// some sixty times slower, so there the larger sizes get fewer sets.
#if defined(__SANITIZE_ADDRESS__)
const std::map<int, int> kSetsOfSize = {{3, 60}, {4, 60}, {5, 40}, {6, 20}, {7, 10}, {8, 5}};
#else
// The keys must cover the sizes named in the instantiation below, 3 to 8, because the test looks
// its size up with at(), which throws for a missing key. The counts apply to each strategy
// separately.
const std::map<int, int> kSetsOfSize = {{3, 60}, {4, 60}, {5, 60}, {6, 60}, {7, 60}, {8, 60}};
#endif

TEST_P(AgainstCadical, RandomSetsNearTheHardRatio) {
#ifdef _WIN32
  GTEST_SKIP() << "cadical is a program of the build machine, which no program under wine can "
                  "start";
#endif
  // The path is compiled in. A missing program fails the test instead of skipping it, so a machine
  // without cadical cannot pass by leaving the comparison out.
  const std::string cadical = TAVRION_CADICAL;
  ASSERT_TRUE(std::filesystem::exists(cadical))
      << "cadical is missing; scripts/install-deps.sh installs it";
  const auto& [strategy, variables] = GetParam();
  if (kSetsOfSize.at(variables) == 0) {
    GTEST_SKIP() << "sets of " << variables << " variables are left to the optimised build";
  }
  // The seed depends on the size alone, so the three strategies get the same sets and a failing
  // round comes back on the next run. The standard fixes the output of mt19937, and plain
  // remainders are used below instead of distributions, whose results may differ between standard
  // libraries.
  std::mt19937 random(static_cast<unsigned>(1000 + variables));
  TempDir scratch;
  std::map<int, int> verdicts;
  for (int round = 0; round < kSetsOfSize.at(variables); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Integer arithmetic that rounds 4.26 times the variables to the nearest whole: for 3
    // variables (1278 + 50) / 100 = 13, for 8 variables (3408 + 50) / 100 = 34. The next line then
    // takes one clause fewer, the same number or one more, so 12 to 14 for 3 variables.
    const int ratio_clauses = (426 * variables + 50) / 100;
    const int clause_count = ratio_clauses - 1 + static_cast<int>(random() % 3);
    std::vector<Literals> clauses;
    for (int k = 0; k < clause_count; ++k) {
      // Variables are drawn without putting them back, so the three literals of a clause have
      // different variables and the clause is neither shorter than it looks nor always true. This
      // needs at least three variables; with fewer the list would run empty and the remainder
      // below would divide by zero.
      std::vector<int> free(static_cast<size_t>(variables));
      std::iota(free.begin(), free.end(), 1);
      Literals clause;
      for (int i = 0; i < 3; ++i) {
        const size_t pick = random() % free.size();
        clause.push_back(random() % 2 == 0 ? free[pick] : -free[pick]);
        free.erase(free.begin() + static_cast<std::ptrdiff_t>(pick));
      }
      clauses.push_back(clause);
    }
    // This hits rounds 4, 9, 14 and so on, so even a size with five sets gets one. The first
    // clause gains a copy of its first literal, the second the negation of its second literal.
    // Both programs read the altered clauses from the same file, so their verdicts stay
    // comparable.
    if (round % 5 == 4) {
      // Now and then a repeated literal and a clause that is always true.
      clauses[0].push_back(clauses[0][0]);
      clauses[1].push_back(-clauses[1][1]);
    }
    // This call writes set.cnf, and cadical reads it in the next statement, so the two must stay
    // in this order and within the same round.
    const int status = ResolveAndCheck(variables, clauses, scratch, strategy).Status;
    const ProgramRun decided = test_support::RunProgram({cadical, "-q", scratch.File("set.cnf")});
    // 10 and 20 are the exit statuses SAT solvers commonly use for satisfiable and unsatisfiable.
    // Any other status means cadical decided nothing, and the test stops there instead of
    // reporting a disagreement.
    ASSERT_TRUE(decided.Status == 10 || decided.Status == 20) << decided.Err;
    EXPECT_EQ(status, decided.Status) << DimacsText(variables, clauses);
    ++verdicts[decided.Status];
  }
  // With few sets one verdict may be missing by chance, so the sizes with 10 or 5 sets are exempt.
  // The lookups use operator[], which yields 0 for a verdict that did not occur, so the
  // expectation fails cleanly rather than throwing.
  if (kSetsOfSize.at(variables) >= 20) {
    EXPECT_GT(verdicts[10], 0);  // both verdicts represented
    EXPECT_GT(verdicts[20], 0);
  }
}

// Three strategies times the sizes 3 to 8 give 18 tests; the end of Range is not included.
INSTANTIATE_TEST_SUITE_P(Strategies, AgainstCadical,
                         ::testing::Combine(::testing::Values("saturate", "given-clause", "dp"),
                                            ::testing::Range(3, 9)),
                         [](const ::testing::TestParamInfo<std::tuple<std::string, int>>& info) {
                           std::string name = std::get<0>(info.param) + "_" +
                                              std::to_string(std::get<1>(info.param));
                           // GoogleTest does not accept a hyphen in the name of a parameterised
                           // test, so "given-clause" with 3 variables is named given_clause_3.
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// A set that holds the empty clause is refuted by it, in both proof formats: LRAT, which must
// derive the empty clause, derives it from that one.
TEST(BatchResolve, ASetThatHoldsTheEmptyClauseIsRefutedByIt) {
  TempDir scratch;
  // The empty clause stands alone, in the middle and at the end. Without it each of these sets
  // could be satisfied: {1,2} with {-1} by 2 true, {1} with {-1,2} by both true. So a verdict of
  // unsatisfiable has to come from the empty clause itself.
  const std::vector<Literals> sets[] = {
      {{}},
      {{1, 2}, {}, {-1}},
      {{1}, {-1, 2}, {}},
  };
  for (const std::string strategy : {"saturate", "given-clause", "dp"}) {
    for (const std::vector<Literals>& clauses : sets) {
      SCOPED_TRACE(strategy + ": " + DimacsText(2, clauses));
      // Beyond the status, ResolveAndCheck puts the proof of both formats through the checkers, so
      // a proof that left the empty clause out would be caught there.
      EXPECT_EQ(ResolveAndCheck(2, clauses, scratch, strategy).Status, 20);
    }
  }
}

// The output with the time it took blanked.
std::string WithoutTime(const std::string& out) {
  // The pattern requires exactly three decimals. A time printed in another form is left as it is,
  // and then the comparison with the expected text fails, so the format of this line is tested as
  // well.
  static const std::regex kTime{"c time: [0-9]+\\.[0-9]{3} s\n"};
  return std::regex_replace(out, kTime, "c time: T s\n");
}

// Reads the report as blocks, a header followed by its clause lines. The first four clauses of a
// block become the input, the others give the number of clauses that saturation must derive. The
// joined output of the runs is then compared with a stored text.
TEST(BatchResolve, TheExperimentsUnsatisfiableChoicesAsDimacs) {
  static const std::regex kHeader{"--- Resolution Experiment [0-9]+ \\(([0-9]+)\\) -------"};
  static const std::regex kClause{" Clause: (.+)"};
  std::map<int, std::vector<std::string>> blocks;  // choice number: its clause list
  // Points into the map across further insertions. That is valid because inserting into a std::map
  // does not move the elements already there; a container that moves its elements would leave it
  // dangling.
  std::vector<std::string>* current = nullptr;
  std::smatch match;
  for (const std::string& line :
       test_support::Lines(ReadFile(TAVRION_GOLDEN_DIR "/qx_resol_1.txt"))) {
    if (std::regex_match(line, match, kHeader)) {
      // The block is keyed by the number in parentheses, not by the experiment's running number,
      // which the pattern matches but does not capture. Clause lines before the first header are
      // ignored.
      current = &blocks[std::stoi(match[1])];
    } else if (current != nullptr && std::regex_match(line, match, kClause)) {
      current->push_back(match[1]);
    }
  }
  // A change in the report's layout would make the patterns match less. Stopping here keeps the
  // loop below from passing on a handful of blocks or none.
  ASSERT_EQ(blocks.size(), 216U);
  TempDir scratch;
  static const std::regex kFirstLine{"^c tavrion-batch resolve [^\n]*\n"};
  std::string outputs;  // beside resolve-saturate-choices.txt, written before the strategies
  for (const auto& [choice, texts] : blocks) {
    SCOPED_TRACE("choice " + std::to_string(choice));
    // The four chosen clauses come first, and at least one derived clause must follow. This also
    // keeps the indexes below in range and the subtraction of 4 from wrapping around.
    ASSERT_GT(texts.size(), 4U);
    std::vector<Literals> clauses;
    for (size_t k = 0; k < 4; ++k) {  // the chosen clauses, as "~1v2"
      Literals clause;
      std::stringstream literals(texts[k]);
      std::string literal;
      while (std::getline(literals, literal, 'v')) {
        // The reverse of the program's notation: "~1v2" is split at 'v' and gives -1 and 2.
        clause.push_back(literal.starts_with('~') ? -std::stoi(literal.substr(1))
                                                  : std::stoi(literal));
      }
      clauses.push_back(clause);
    }
    const ProgramRun run = ResolveAndCheck(3, clauses, scratch, "saturate");
    EXPECT_EQ(run.Status, 20);
    const Answer answer = ReadAnswer(run.Out);
    // A block of 4 + n clause lines expects the comment "derived clauses: n". The whole comment
    // has to match, so 1 is not found within 12.
    const std::string derived = "derived clauses: " + std::to_string(texts.size() - 4);
    EXPECT_NE(std::find(answer.Comments.begin(), answer.Comments.end(), derived),
              answer.Comments.end())
        << "the experiment derives " << texts.size() - 4;
    // The whole output as saturation has always written it, but for the proof file's line.
    static const std::regex kProofLine{"c proof written to [^\\n]*\\n"};
    // The map hands the choices out in ascending order, and the stored text must have them in that
    // order. The first line and the proof line hold the path of a temporary folder, which differs
    // from run to run, so one is replaced by a fixed name and the other dropped.
    outputs += "=== choice " + std::to_string(choice) + "\n" +
               std::regex_replace(std::regex_replace(WithoutTime(run.Out), kFirstLine,
                                                     "c tavrion-batch resolve CHOICE.cnf\n"),
                                  kProofLine, "");
  }
  // One comparison for the whole text: a change to the wording, the counts or the order in which
  // saturation finds its clauses shows up here, even where the verdicts stay right.
  EXPECT_EQ(outputs, ReadFile(TAVRION_FIXTURES_DIR "/resolve-saturate-choices.txt"));
}

TEST(BatchResolve, TheExamplesOutputLineByLine) {
  const ProgramRun refuted =
      Resolve({TAVRION_EXAMPLES_DIR "/pigeonhole-3-2.cnf", "--strategy", "saturate"});
  EXPECT_EQ(refuted.Status, 20);
  EXPECT_EQ(refuted.Err, "");
  // Of the 57 derived clauses just the 11 that the contradiction needs are listed, numbered on
  // from the 9 input clauses as 10 to 20. A step can be checked by hand: clause 15, ~3v~6, comes
  // from ~2v~6 (8) and ~3v2 (10) by cancelling 2. Parents have smaller numbers than the clause
  // they give.
  EXPECT_EQ(WithoutTime(refuted.Out), "c tavrion-batch resolve " TAVRION_EXAMPLES_DIR
                                      "/pigeonhole-3-2.cnf\n"
                                      "c header: 6 variables, 9 clauses\n"
                                      "c input clauses: 9 (9 in the set, 0 repeated, 0 always "
                                      "true)\n"
                                      "c derived clauses: 57\n"
                                      "c pairs visited: 592\n"
                                      "c time: T s\n"
                                      "c refutation: 11 derived clauses from 9 input clauses\n"
                                      "c    1  1v2    input\n"
                                      "c    2  3v4    input\n"
                                      "c    3  5v6    input\n"
                                      "c    4  ~1v~3  input\n"
                                      "c    5  ~1v~5  input\n"
                                      "c    6  ~3v~5  input\n"
                                      "c    7  ~2v~4  input\n"
                                      "c    8  ~2v~6  input\n"
                                      "c    9  ~4v~6  input\n"
                                      "c   10  ~3v2   from 1 and 4\n"
                                      "c   11  ~1v6   from 3 and 5\n"
                                      "c   12  ~5v4   from 2 and 6\n"
                                      "c   13  ~4v1   from 1 and 7\n"
                                      "c   14  ~6v3   from 2 and 9\n"
                                      "c   15  ~3v~6  from 8 and 10\n"
                                      "c   16  4v6    from 3 and 12\n"
                                      "c   17  ~4v6   from 11 and 13\n"
                                      "c   18  ~6     from 14 and 15\n"
                                      "c   19  6      from 16 and 17\n"
                                      "c   20  empty  from 18 and 19\n"
                                      "s UNSATISFIABLE\n");

  const ProgramRun satisfied =
      Resolve({TAVRION_EXAMPLES_DIR "/pigeonhole-2-2.cnf", "--strategy", "saturate"});
  EXPECT_EQ(satisfied.Status, 10);
  EXPECT_EQ(satisfied.Err, "");
  // A satisfiable set has no refutation lines; the comment on the checked model stands in their
  // place. The v line comes after the s line and names the four variables in ascending order, the
  // false ones negated.
  EXPECT_EQ(WithoutTime(satisfied.Out), "c tavrion-batch resolve " TAVRION_EXAMPLES_DIR
                                        "/pigeonhole-2-2.cnf\n"
                                        "c header: 4 variables, 4 clauses\n"
                                        "c input clauses: 4 (4 in the set, 0 repeated, 0 always "
                                        "true)\n"
                                        "c derived clauses: 8\n"
                                        "c pairs visited: 66\n"
                                        "c time: T s\n"
                                        "c model checked against every input clause\n"
                                        "s SATISFIABLE\n"
                                        "v -1 2 3 -4 0\n");
}

TEST(BatchResolve, TautologiesRepeatsAndAContradictionAmongTheInputClauses) {
  TempDir scratch;
  // Clause 1 holds 1 and -1. Clause 3 is clause 2 again once its repeated literal is dropped.
  // Clause 5 contradicts clause 2, so clause 6 is not taken in. That leaves clauses 2, 4 and 5 in
  // the set, and 3 + 1 + 1 + 1 makes the 6 of the header.
  WriteFile(scratch.File("units.cnf"), "p cnf 3 6\n1 2 -1 0\n3 0\n3 3 0\n-2 1 0\n-3 0\n1 2 3 0\n");
  const ProgramRun run = Resolve({scratch.File("units.cnf"), "--strategy", "saturate", "--proof",
                                  scratch.File("units.trace")});
  EXPECT_EQ(run.Status, 20);
  // Clauses keep the number they have in the file even when others before them are left out: the
  // two units are 2 and 5, and the derived clause is 7, the first number after the six input
  // clauses.
  EXPECT_EQ(WithoutTime(run.Out),
            "c tavrion-batch resolve " + scratch.File("units.cnf") +
                "\n"
                "c header: 3 variables, 6 clauses\n"
                "c clause 1 (line 2) holds 1 and -1: always true, left out\n"
                "c input clauses: 6 (3 in the set, 1 repeated, 1 always true, 1 after the "
                "contradiction)\n"
                "c contradiction on adding clause 5 (line 6); no saturation needed\n"
                "c derived clauses: 0\n"
                "c pairs visited: 0\n"
                "c time: T s\n"
                "c refutation: 1 derived clause from 2 input clauses\n"
                "c   2  3      input\n"
                "c   5  ~3     input\n"
                "c   7  empty  from 2 and 5\n"
                "c proof written to " +
                scratch.File("units.trace") +
                "\n"
                "s UNSATISFIABLE\n");
  // The three lines read: clause 2 is the literal 3 without parents, clause 5 is -3 without
  // parents, clause 7 is empty and comes from 2 and 5. Clauses that the contradiction does not
  // need are left out of the file.
  EXPECT_EQ(ReadFile(scratch.File("units.trace")), "2 3 0 0\n5 -3 0 0\n7 0 2 5 0\n");
}

// A SATLIB benchmark file as it comes: its "%" line ends the clauses, and a comment says so.
TEST(BatchResolve, SatlibsEndMarkerEndsTheClausesAndIsTold) {
  TempDir scratch;
  // The 0 after the '%' would be an empty clause if it were read, a third one where the header
  // declares two. So the verdict of satisfiable below also shows that reading stopped at the
  // marker.
  WriteFile(scratch.File("uf3.cnf"), "c uf3\np cnf 3 2\n 1 -3 0\n-2 3 0\n%\n0\n\n");
  const std::vector<std::string> comments =
      ReadAnswer(Resolve({scratch.File("uf3.cnf"), "--strategy", "dp"}).Out).Comments;
  // The notice is the third comment, after the line with the command and the one with the header.
  // at() throws if there are fewer, so a shorter output fails the test instead of reading past the
  // end.
  EXPECT_EQ(comments.at(2),
            "the clauses end at the '%' on line 5, as in SATLIB files; the rest of the file is "
            "not read");
  const ProgramRun run = Resolve({scratch.File("uf3.cnf"), "--strategy", "saturate"});
  EXPECT_EQ(run.Status, 10) << run.Err;
  // The one derived clause is ~2v1, from 1v~3 and ~2v3 by cancelling 3. The model makes the three
  // variables false, which satisfies the first clause through ~3 and the second through ~2.
  EXPECT_EQ(WithoutTime(run.Out),
            "c tavrion-batch resolve " + scratch.File("uf3.cnf") +
                "\n"
                "c header: 3 variables, 2 clauses\n"
                "c the clauses end at the '%' on line 5, as in SATLIB files; the rest of the "
                "file is not read\n"
                "c input clauses: 2 (2 in the set, 0 repeated, 0 always true)\n"
                "c derived clauses: 1\n"
                "c pairs visited: 3\n"
                "c time: T s\n"
                "c model checked against every input clause\n"
                "s SATISFIABLE\n"
                "v -1 -2 -3 0\n");
}

TEST(BatchResolve, BadInputIsToldWithFileAndLineAndExitStatusTwo) {
  struct Case {
    std::string text;
    std::string message;  // after "FILE:"
  };
  const std::string header = "'p cnf VARIABLES CLAUSES'";
  // An error that concerns the file as a whole is placed at its last line, comments included,
  // while a clause without its 0 is placed at its last literal. Unprintable bytes are shown as hex
  // escapes and a long word is cut after 24 characters. -2147483648 still fits an int and so is a
  // literal out of range; 2147483648 is not even a number the reader takes.
  const Case cases[] = {
      // no header, or two
      {"", "1: no header " + header + " in the file"},
      {"c only\nc comments\n", "2: no header " + header + " in the file"},
      {"1 2 0\np cnf 2 1\n", "1: expected the header " + header},
      {"p cnf 2 1\np cnf 2 1\n1 0\n", "2: a second header; the first is on line 1"},
      {"p cnf 1 1\n1 0\np cnf 1 1\n", "3: a second header; the first is on line 1"},
      {"p cnf 3\n", "1: the header must read " + header},
      {"p dnf 3 1\n", "1: the header must read " + header},
      {"p cnf 3 1 1\n", "1: the header must read " + header},
      {"pcnf 3 1\n", "1: the header must read " + header},
      {"p cnf -3 1\n", "1: a negative count in the header: -3"},
      {"p cnf 3 -1\n", "1: a negative count in the header: -1"},
      // not a number
      {"p cnf three 1\n", "1: not a number: 'three'"},
      {"p cnf 2 1\n1 x2 0\n", "2: not a number: 'x2'"},
      {"p cnf 2 1\n+1 0\n", "2: not a number: '+1'"},
      {"p cnf 2 1\n1.0 0\n", "2: not a number: '1.0'"},
      {"p cnf 2 1\n1 -\n", "2: not a number: '-'"},
      {"p cnf 2 1\n1 2 0 %\n", "2: not a number: '%'"},
      {"p cnf 2 1\n\x01\xff 0\n", "2: not a number: '\\x01\\xff'"},
      {"p cnf 2 1\n1 abcdefghijklmnopqrstuvwxyz 0\n",
       "2: not a number: 'abcdefghijklmnopqrstuvwx...'"},
      // a literal beyond the declared variables
      {"p cnf 2 1\n1 -3 0\n", "2: literal -3 beyond the 2 variables declared"},
      {"p cnf 1 1\n2 0\n", "2: literal 2 beyond the 1 variable declared"},
      {"p cnf 0 1\n1 0\n", "2: literal 1 beyond the 0 variables declared"},
      {"p cnf 5 1\n-2147483648 0\n", "2: literal -2147483648 beyond the 5 variables declared"},
      // more or fewer clauses than declared
      {"p cnf 2 1\n1 0\n2 0\n", "3: more clauses than the 1 declared"},
      {"p cnf 2 0\n0\n", "2: more clauses than the 0 declared"},
      {"p cnf 2 3\n1 0\n2 0\n", "3: 2 clauses, but the header declares 3"},
      {"p cnf 2 2\n1 0\nc the end\n", "3: 1 clause, but the header declares 2"},
      {"p cnf 2 1\n", "1: 0 clauses, but the header declares 1"},
      // a last clause without its 0
      {"p cnf 2 1\n1\n2\nc trailing\n", "3: the last clause does not end with 0"},
      {"p cnf 2 2\n1 0 2", "2: the last clause does not end with 0"},
      // numbers outside int
      {"p cnf 2 1\n2147483648 0\n", "2: a number outside int: '2147483648'"},
      {"p cnf 2 1\n-2147483649 0\n", "2: a number outside int: '-2147483649'"},
      {"p cnf 99999999999 1\n", "1: a number outside int: '99999999999'"},
      {"p cnf 2 1\n1 123456789012345678901234567890 0\n",
       "2: a number outside int: '123456789012345678901234...'"},
  };
  TempDir scratch;
  const std::string path = scratch.File("bad.cnf");
  for (const Case& c : cases) {
    // The text names the case in a failure message, since the cases share one file name.
    SCOPED_TRACE(c.text);
    WriteFile(path, c.text);
    const ProgramRun run = Resolve({path, "--proof", scratch.File("bad.trace")});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    // Compares the whole of standard error, so a second message after the first would fail the
    // test as well: reading ends at the first error.
    EXPECT_EQ(run.Err, path + ":" + c.message + "\n");
  }
  // A proof was asked for in each run. The listing shows that neither it nor a temporary file for
  // it was left behind after bad input.
  EXPECT_EQ(FileNames(scratch.Path()), std::vector<std::string>{"bad.cnf"});
}

TEST(BatchResolve, AFileThatCannotBeReadIsToldWithTheSystemsReason) {
  TempDir scratch;
  std::filesystem::create_directory(scratch.File("folder.cnf"));
  struct Case {
    std::string path;
    std::string message;
  };
  // These messages carry no line, unlike those for bad text, because nothing was read to count
  // lines in. The wording for a folder is taken from a helper instead of being written out here.
  const Case cases[] = {
      {scratch.File("missing.cnf"), ": cannot open: No such file or directory"},
      {scratch.File("folder.cnf"), ": " + test_support::DirectoryAsInputMessage()},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Resolve({c.path});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, c.path + c.message + "\n");
  }
}

TEST(BatchResolve, ReadsStandardInputAsDashAndNamesItInMessages) {
  test_support::ChildOptions options;
  // The unit clause makes 1 true, and then ~1v2 makes 2 true, so there is exactly one model and
  // the v line can be compared literally. The test looks at the end of the output because the time
  // line before it varies.
  options.Input = "p cnf 2 2\n1 0\n-1 2 0\n";
  const ProgramRun good = test_support::RunProgram({TAVRION_BATCH, "resolve", "-"}, options);
  EXPECT_EQ(good.Status, 10);
  EXPECT_TRUE(good.Out.ends_with("s SATISFIABLE\nv 1 2 0\n")) << good.Out;
  options.Input = "p cnf 2 1\n1 y 0\n";
  const ProgramRun bad = test_support::RunProgram({TAVRION_BATCH, "resolve", "-"}, options);
  EXPECT_EQ(bad.Status, 2);
  EXPECT_EQ(bad.Err, "<stdin>:2: not a number: 'y'\n");
}

// A child that cannot hold much of a large input: 512 MiB of address space where that can be
// set (not under AddressSanitizer, which maps far more).
test_support::ChildOptions WithLittleMemory() {
  // On Windows and under AddressSanitizer the options come back unchanged. The tests that use them
  // still check the messages there, but then say nothing about how much memory the program takes.
  test_support::ChildOptions options;
#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
  options.BeforeStart = [] {
    // The soft and the hard limit are the same. RLIMIT_AS counts reserved address space whether it
    // is touched or not, so a large buffer fails at allocation, before it is filled.
    const rlimit memory = {size_t{512} << 20, size_t{512} << 20};
    return ::setrlimit(RLIMIT_AS, &memory) == 0;
  };
#endif
  return options;
}

// An input is read as far as it can be DIMACS and no further, and never past 16 MiB: a file of
// zero bytes without end stops at its first line, in a process that could not hold much of it.
TEST(BatchResolve, AnInputIsReadNoFurtherThanItCanBeDimacsNorPastItsLimit) {
  TempDir scratch;
  const std::string nul_after_header = scratch.File("zeros.cnf");
  WriteFile(nul_after_header, "p cnf 1 1\n" + std::string(size_t{20} << 20, '\0'));
  const std::string comments = scratch.File("comments.cnf");
  std::string comment_lines;
  // The loop ends with the first line that takes the text past 16 MiB, or 16777216 bytes. The file
  // is otherwise valid DIMACS with its one clause complete, so its size is the sole ground for
  // refusing it, and trailing comments count towards that size.
  while (comment_lines.size() <= (size_t{16} << 20)) {
    comment_lines += "c a comment line that only takes room\n";
  }
  WriteFile(comments, "p cnf 1 1\n1 0\n" + comment_lines);
  std::string nul_shown;
  // A long word is shown by its first 24 bytes, and each zero byte takes four characters as an
  // escape, so the expected text has 24 escapes and then the dots.
  for (int k = 0; k < 24; ++k) {
    nul_shown += "\\x00";
  }
  struct Case {
    std::string path;
    std::string message;
  };
  std::vector<Case> cases = {
      {nul_after_header, nul_after_header + ":2: not a number: '" + nul_shown + "...'"},
      {comments, comments + ": the file is larger than the limit of 16777216 bytes"},
  };
#ifndef _WIN32
  // The device yields zero bytes without a line end, so the first line would go on for ever. A
  // reader that waited for the whole line before judging it would not come to this answer.
  cases.push_back({"/dev/zero", "/dev/zero:1: expected the header 'p cnf VARIABLES CLAUSES'"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const test_support::ChildOptions options = WithLittleMemory();
    // Resolve cannot pass the memory limit on, so the program is started directly with the
    // options.
    const ProgramRun run = test_support::RunProgram({TAVRION_BATCH, "resolve", c.path}, options);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, c.message + "\n");
  }
}

// A run that outgrows the memory it may have ends with its own message and status, not as an
// output that cannot be written: here four million one-literal clauses, within the size limit.
TEST(BatchResolve, RunningOutOfMemoryIsToldAsSuchWithExitStatusThree) {
#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address-space limit is set with setrlimit, which AddressSanitizer's "
                  "reservations exceed";
#else
  TempDir scratch;
  // "1 0" with its line end takes 4 bytes, so the clauses are 16000000 bytes and the header 16
  // more, below the limit of 16777216. The number cannot grow much before the size limit would
  // answer in place of the lack of memory.
  constexpr size_t kClauses = 4'000'000;
  std::string text = "p cnf 1 " + std::to_string(kClauses) + "\n";
  text.reserve(text.size() + 4 * kClauses);
  for (size_t k = 0; k < kClauses; ++k) {
    text += "1 0\n";
  }
  const std::string path = scratch.File("many.cnf");
  WriteFile(path, text);
  test_support::ChildOptions options;
  options.BeforeStart = [] {
    // 150 MiB leaves room for the 16 MB of text but less than 40 bytes for each of the four
    // million clauses, with the program itself still to be counted in. The limit must be low
    // enough for reading to fail, as the expected message names that stage.
    const rlimit memory = {size_t{150} << 20, size_t{150} << 20};
    return ::setrlimit(RLIMIT_AS, &memory) == 0;
  };
  const ProgramRun run = test_support::RunProgram({TAVRION_BATCH, "resolve", path}, options);
  // Status 3 keeps this apart from bad input and usage errors, which end with 2, and from output
  // that cannot be written, which ends with 1.
  EXPECT_EQ(run.Status, 3);
  EXPECT_EQ(run.Err, "tavrion-batch: out of memory while reading " + path + "\n");
#endif
}

// Compressed clause sets, made with Debian's gzip, xz and bzip2 (tests/compressed/), read as
// SAT solvers read them: the format told by the first bytes, whatever the name; a bomb stops at
// the limit on the decompressed bytes in a process that could not hold it.
TEST(BatchResolve, ReadsCompressedFilesByTheirContent) {
  const std::string compressed = TAVRION_COMPRESSED_DIR;
  // The reference for the cases without an error. The outputs can be compared as a whole because
  // with -q they depend neither on the file's name nor on the time taken; the usual comment lines
  // hold both.
  const ProgramRun plain = Resolve({TAVRION_EXAMPLES_DIR "/pigeonhole-3-2.cnf", "-q"});
  ASSERT_EQ(plain.Status, 20);
  TempDir scratch;
  const std::string xz_named_plain = scratch.File("set.cnf");
  // Together with the next file this tests both ways a name can mislead: xz data under a plain
  // name must be unpacked, and plain text under a .gz name must be read as it is.
  std::filesystem::copy_file(compressed + "/set.cnf.xz", xz_named_plain);
  const std::string text_named_gz = scratch.File("text.cnf.gz");
  WriteFile(text_named_gz, ReadFile(TAVRION_EXAMPLES_DIR "/pigeonhole-3-2.cnf"));
  struct Case {
    std::string path;
    // Read in the Windows branch alone, where a file that needs xz or bzip2 is expected to be
    // refused by name. Empty for plain text.
    std::string format;  // what the build must read
    std::string error;   // empty: the answer of the plain file
  };
  const Case cases[] = {
      {compressed + "/set.cnf.gz", "gzip", ""},
      {compressed + "/set.cnf.xz", "xz", ""},
      {compressed + "/set.cnf.bz2", "bzip2", ""},
      {xz_named_plain, "xz", ""},
      {text_named_gz, "", ""},
      {compressed + "/cut-set.cnf.gz", "gzip", ": the gzip data ends too early"},
      {compressed + "/bad-set.cnf.bz2", "bzip2", ": not valid bzip2 data"},
      {compressed + "/comments-40m.cnf.bz2", "bzip2",
       ": the file is larger than the limit of 16777216 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
#ifdef _WIN32
    // On Windows these two formats are expected to give one message naming the format. The loop
    // then goes on to the next file, since the expectations below do not apply. Gzip is read there
    // as elsewhere and stays with the common checks.
    if (c.format == "xz" || c.format == "bzip2") {
      const ProgramRun run = Resolve({c.path, "-q"});
      EXPECT_EQ(run.Status, 2);
      EXPECT_EQ(run.Err, c.path + ": compressed with " + c.format +
                             ", which this build of the program cannot read\n");
      continue;
    }
#endif
    // The limit applies to the good files too, so unpacking an ordinary set must also fit into it.
    const test_support::ChildOptions options = WithLittleMemory();
    const ProgramRun run =
        test_support::RunProgram({TAVRION_BATCH, "resolve", c.path, "-q"}, options);
    if (c.error.empty()) {
      EXPECT_EQ(run.Status, plain.Status);
      EXPECT_EQ(run.Out, plain.Out);
      EXPECT_EQ(run.Err, "");
    } else {
      EXPECT_EQ(run.Status, 2);
      EXPECT_EQ(run.Out, "");
      EXPECT_EQ(run.Err, c.path + c.error + "\n");
    }
  }

  // Standard input too: gzip data piped in.
  test_support::ChildOptions piped;
  // Standard input has no name to go by, so the format can be told from the content alone.
  piped.Input = ReadFile(compressed + "/set.cnf.gz");
  const ProgramRun run = test_support::RunProgram({TAVRION_BATCH, "resolve", "-", "-q"}, piped);
  EXPECT_EQ(run.Status, plain.Status);
  EXPECT_EQ(run.Out, plain.Out);
}

TEST(BatchResolve, UsageErrorsHaveExitStatusTwo) {
  TempDir scratch;
  const std::string cnf = scratch.File("set.cnf");
  WriteFile(cnf, "p cnf 1 1\n1 0\n");
  WriteFile(scratch.File("bad.cnf"), "");
  struct Case {
    std::vector<std::string> arguments;
    // The start of the message is compared, because after the option's name the wording is left
    // open. Where the entry ends with a line end, the first line is fixed completely.
    std::string error_start;
  };
  // A value left out, as in a final "--proof", and an empty one, as in "--proof" followed by "",
  // are different errors with different messages. An option that belongs to another strategy is
  // refused rather than ignored, and the file for the set of support gets the same messages as the
  // main one.
  const Case cases[] = {
      {{}, "tavrion-batch: "},
      {{cnf, "--max-clauses", "0"}, "tavrion-batch: --max-clauses: "},
      {{cnf, "--max-clauses", "-4"}, "tavrion-batch: --max-clauses: "},
      {{cnf, "--max-clauses", "many"}, "tavrion-batch: --max-clauses: "},
      {{cnf, "--max-clauses"}, "tavrion-batch: --max-clauses: "},
      {{cnf, "--proof"}, "tavrion-batch: --proof: "},
      {{cnf, "--proof="}, "tavrion-batch: --proof: "},
      {{cnf, "--proof", ""}, "tavrion-batch: --proof needs a file\n"},
      {{cnf, "--verbose"}, "tavrion-batch: "},
      {{cnf, cnf}, "tavrion-batch: "},
      {{cnf, "--strategy", "otter"}, "tavrion-batch: --strategy: "},
      {{cnf, "--strategy"}, "tavrion-batch: --strategy: "},
      {{cnf, "--proof-format", "drat"}, "tavrion-batch: --proof-format: "},
      {{cnf, "--max-seconds", "0"}, "tavrion-batch: --max-seconds: "},
      {{cnf, "--max-seconds", "-1"}, "tavrion-batch: --max-seconds: "},
      {{cnf, "--max-seconds", "soon"}, "tavrion-batch: --max-seconds: "},
      {{cnf, "--set-of-support", ""}, "tavrion-batch: --set-of-support needs a file\n"},
      {{cnf, "--set-of-support"}, "tavrion-batch: --set-of-support: "},
      {{cnf, "--strategy", "dp", "--ordered"},
       "tavrion-batch: --ordered needs --strategy given-clause\n"},
      {{cnf, "--strategy", "saturate", "--set-of-support", cnf},
       "tavrion-batch: --set-of-support needs --strategy given-clause\n"},
      {{cnf, "--strategy", "saturate", "--trace"},
       "tavrion-batch: --trace needs --strategy given-clause or dp\n"},
      {{cnf, "--set-of-support", scratch.File("missing.cnf")},
       scratch.File("missing.cnf") + ": cannot open: No such file or directory\n"},
      {{cnf, "--set-of-support", scratch.File("bad.cnf")},
       scratch.File("bad.cnf") + ":1: no header 'p cnf VARIABLES CLAUSES' in the file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const ProgramRun run = Resolve(c.arguments);
    EXPECT_EQ(run.Status, 2);
    // Nothing may reach standard output before the arguments and both input files have been
    // accepted, so a caller that reads the answer does not see half of one.
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(run.Err.starts_with(c.error_start)) << run.Err;
  }
}

TEST(BatchResolve, TheBoundOnTheClausesAnswersUnknownWithExitStatusZero) {
  TempDir scratch;
  const std::string cnf = TAVRION_EXAMPLES_DIR "/pigeonhole-3-2.cnf";
  const std::string proof = scratch.File("p.trace");
  const ProgramRun run =
      Resolve({cnf, "--strategy", "saturate", "--max-clauses", "20", "--proof", proof});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "");
  const Answer answer = ReadAnswer(run.Out);
  EXPECT_EQ(answer.Error, "");
  EXPECT_EQ(answer.Verdict, "UNKNOWN");
  // The reason for stopping is second to last because the run was asked for a proof: the line
  // saying that none was written follows it. Without --proof this index would have to change.
  EXPECT_EQ(answer.Comments.end()[-2],
            "stopped: the set would hold more than 20 clauses (--max-clauses)");
  EXPECT_EQ(answer.Comments.back(), "no proof written: no contradiction was derived");
  // The fourth comment, after those for the command, the header and the input clauses.
  EXPECT_EQ(answer.Comments[3], "derived clauses: 12");  // 9 + 12 = 21 clauses, one too many
  EXPECT_FALSE(std::filesystem::exists(proof));
}

TEST(BatchResolve, TheProofReplacesAnEarlierFileWholeOrIsNotWrittenAtAll) {
  TempDir scratch;
  const std::string cnf = TAVRION_EXAMPLES_DIR "/pigeonhole-3-2.cnf";
  const std::string proof = scratch.File("proofs/p.trace");
  std::filesystem::create_directory(scratch.File("proofs"));
  // An old file under the proof's name. The checks on the first and last line below show that its
  // text is gone and that the new proof is complete, from clause 1 to the empty clause 20.
  WriteFile(proof, "earlier\n");
  const ProgramRun written = Resolve({cnf, "--strategy", "saturate", "--proof", proof});
  EXPECT_EQ(written.Status, 20);
  const std::string trace = ReadFile(proof);
  EXPECT_TRUE(trace.starts_with("1 1 2 0 0\n")) << trace;
  EXPECT_TRUE(trace.ends_with("20 0 18 19 0\n")) << trace;
  // The folder must hold the proof and nothing beside it, so a temporary file used on the way
  // would have to be gone by the end of the run.
  EXPECT_EQ(FileNames(scratch.File("proofs")), (std::vector<std::string>{"p.trace"}));

  const std::string nowhere = scratch.File("missing/p.trace");
  // The search succeeds but the proof has no folder to go to. The answer is still printed in full,
  // while the exit status becomes 1 instead of 20, so a script that asked for a proof does not
  // take the run for a success.
  const ProgramRun failed = Resolve({cnf, "--proof", nowhere});
  EXPECT_EQ(failed.Status, 1);
  EXPECT_EQ(failed.Err, "tavrion-batch: Cannot create " + nowhere + ": " +
                            test_support::MissingDirectoryReason() + "\n");
  const Answer answer = ReadAnswer(failed.Out);
  EXPECT_EQ(answer.Verdict, "UNSATISFIABLE");
  EXPECT_EQ(answer.Comments.back(), "proof not written");

  // A folder under the proof's name cannot be replaced by a file. The listing at the end shows
  // that it is still there and that the failed attempt left nothing beside it.
  std::filesystem::create_directory(scratch.File("taken.trace"));
  const ProgramRun blocked = Resolve({cnf, "--proof", scratch.File("taken.trace")});
  EXPECT_EQ(blocked.Status, 1);
  EXPECT_TRUE(blocked.Err.starts_with("tavrion-batch: Cannot replace " +
                                      scratch.File("taken.trace") + ": "))
      << blocked.Err;
  EXPECT_EQ(FileNames(scratch.Path()), (std::vector<std::string>{"proofs", "taken.trace"}));
}

TEST(BatchResolve, TheTraceShowsEachStepInTheNotationOfTheRefutation) {
  TempDir scratch;
  const std::string cnf = scratch.File("four.cnf");
  // The four clauses over two variables rule out the four possible assignments, one each, so the
  // refutation needs them all. The file has "1 -2" where the output shows ~2v1, as negated
  // literals are printed before the others.
  WriteFile(cnf, "p cnf 2 4\n1 2 0\n1 -2 0\n-1 2 0\n-1 -2 0\n");
  const std::string head =
      "c tavrion-batch resolve " + cnf + "\nc header: 2 variables, 4 clauses\n";
  // Shared by the two cases, since both refutations rest on the same four input clauses and print
  // them alike. The expected output is put together below as head, steps, these lines and the
  // derived clauses.
  const std::string inputs =
      "c   1  1v2    input\n"
      "c   2  ~2v1   input\n"
      "c   3  ~1v2   input\n"
      "c   4  ~1v~2  input\n";
  struct Case {
    std::string strategy;
    std::string steps;    // the trace, the counts and the refutation's count line
    std::string derived;  // the refutation's derived clauses
  };
  // In the dp case the four resolvents on 1 are 2, ~2 and twice the always true 2v~2; the one on
  // variable 2 is empty, which makes the 5 of the count. At most 4 clauses are held at once
  // because the clauses of an eliminated variable leave as their resolvents come in.
  const Case cases[] = {
      // Each input clause is simplified by the ones before it as it comes: 1v~2 and 1v2 give
      // 1, which cuts ~1 off the last two; no clause is ever given.
      {"given-clause",
       "c strategy: given-clause\n"
       "c   + 5: 1  from 2 and 1 (subsumption resolution)\n"
       "c   - 2: ~2v1  replaced by 5\n"
       "c   - 1: 1v2  subsumed by 5\n"
       "c   + 6: 2  from 3 and 5 (unit resolution)\n"
       "c   - 3: ~1v2  replaced by 6\n"
       "c   + 7: ~2  from 4 and 5 (unit resolution)\n"
       "c   - 4: ~1v~2  replaced by 7\n"
       "c   + 8: empty  from 7 and 6 (unit resolution)\n"
       "c given clauses: 0\n"
       "c resolvents: 0 (0 always true, 0 subsumed on arrival)\n"
       "c simplified: 3 unit resolutions, 1 subsumption resolution, 1 kept clause subsumed\n"
       "c derived clauses kept: 4, at most 2 clauses at once\n"
       "c time: T s\n"
       "c refutation: 4 derived clauses from 4 input clauses\n",
       "c   5  1      from 2 and 1\n"
       "c   6  2      from 3 and 5\n"
       "c   7  ~2     from 4 and 5\n"
       "c   8  empty  from 7 and 6\n"},
      // Variable 1 has two clauses each way (four resolvents, two of them always true).
      {"dp",
       "c strategy: dp\n"
       "c eliminate 1: 4 clauses out, 2 in\n"
       "c   - 1: 1v2\n"
       "c   - 2: ~2v1\n"
       "c   - 3: ~1v2\n"
       "c   - 4: ~1v~2\n"
       "c   + 5: 2  from 1 and 3\n"
       "c   + 6: ~2  from 2 and 4\n"
       "c eliminate 2: 2 clauses out, 1 in\n"
       "c   - 5: 2\n"
       "c   - 6: ~2\n"
       "c   + 7: empty  from 5 and 6\n"
       "c variables eliminated: 2\n"
       "c resolvents: 5 (2 always true, 0 subsumed on arrival)\n"
       "c simplified: 0 kept clauses subsumed\n"
       "c derived clauses kept: 3, at most 4 clauses at once\n"
       "c time: T s\n"
       "c refutation: 3 derived clauses from 4 input clauses\n",
       "c   5  2      from 1 and 3\n"
       "c   6  ~2     from 2 and 4\n"
       "c   7  empty  from 5 and 6\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strategy);
    const ProgramRun run = Resolve({cnf, "--strategy", c.strategy, "--trace"});
    EXPECT_EQ(run.Status, 20);
    EXPECT_EQ(run.Err, "");
    std::string expected = head;
    expected += c.steps;
    expected += inputs;
    expected += c.derived;
    expected += "s UNSATISFIABLE\n";
    // Compares the trace, the counts and the refutation together, so the clause numbers must agree
    // throughout: clause 5 in a trace line is the clause 5 of the refutation below it.
    EXPECT_EQ(WithoutTime(run.Out), expected);
  }
}

TEST(BatchResolve, ASetOfSupportTakesItsClausesFromASecondFile) {
  TempDir scratch;
  // 1v2, 1v~2 and ~1v2 are satisfiable only with 1 and 2 true, which ~1v~2 forbids.
  const std::vector<Literals> clauses = {{1, 2}, {1, -2}, {-1, 2}};
  const std::vector<Literals> support = {{-1, -2}};
  WriteFile(scratch.File("main.cnf"), test_support::DimacsText(2, clauses));
  WriteFile(scratch.File("support.cnf"), test_support::DimacsText(2, support));
  // Joined in the order in which the program numbers them, the main file first and the support
  // clause as number 4. The checkers find input clauses by these numbers, so another order would
  // make a good proof fail.
  std::vector<Literals> all = clauses;
  all.insert(all.end(), support.begin(), support.end());
  for (const std::string format : {"tracecheck", "lrat"}) {
    SCOPED_TRACE(format);
    const ProgramRun run =
        Resolve({scratch.File("main.cnf"), "--set-of-support", scratch.File("support.cnf"),
                 "--proof", scratch.File("p"), "--proof-format", format});
    EXPECT_EQ(run.Status, 20) << run.Err;
    const Answer answer = ReadAnswer(run.Out);
    EXPECT_EQ(answer.Comments[2], "set of support " + scratch.File("support.cnf") +
                                      ": 2 variables, 1 clause, numbered from 4");
    // No strategy is named on the command line, so this also shows that given-clause is what runs
    // when a set of support is given without one.
    EXPECT_EQ(answer.Comments[3], "strategy: given-clause, set of support");
    const std::string proof = ReadFile(scratch.File("p"));
    EXPECT_EQ(format == "lrat" ? test_support::CheckLrat(proof, all) : CheckRefutation(proof, all),
              "")
        << proof;
  }
  // Without the support clause the set is satisfiable: the model holds for both files.
  WriteFile(scratch.File("support.cnf"), test_support::DimacsText(2, {{1}}));
  const ProgramRun run =
      Resolve({scratch.File("main.cnf"), "--set-of-support", scratch.File("support.cnf")});
  EXPECT_EQ(run.Status, 10);
  EXPECT_EQ(ReadAnswer(run.Out).Model, (Literals{1, 2}));
}

// PHP(pigeons, holes) in DIMACS: far beyond a tenth of a second for 8 and 7.
std::string PigeonholeText(int pigeons, int holes) {
  // One clause for each pigeon says that it sits in some hole; one for each pair of pigeons and
  // each hole says that they do not share it. With more pigeons than holes the set is
  // unsatisfiable. For 8 and 7 that is 8 + 28 * 7 = 204 clauses.
  std::vector<Literals> clauses;
  // Maps a pigeon and a hole, both counted from 0, to a variable counted from 1, as 0 ends a
  // clause in DIMACS. With 7 holes the first is 1 and the last, pigeon 7 in hole 6, is 7 * 7 + 6 +
  // 1 = 56, the number of variables declared.
  const auto p = [holes](int pigeon, int hole) { return pigeon * holes + hole + 1; };
  for (int i = 0; i < pigeons; ++i) {
    Literals some;
    for (int h = 0; h < holes; ++h) {
      some.push_back(p(i, h));
    }
    clauses.push_back(some);
    // Starting after i takes each pair once and keeps a pigeon from being paired with itself,
    // which would forbid it from sitting anywhere.
    for (int j = i + 1; j < pigeons; ++j) {
      for (int h = 0; h < holes; ++h) {
        clauses.push_back({-p(i, h), -p(j, h)});
      }
    }
  }
  return test_support::DimacsText(pigeons * holes, clauses);
}

TEST(BatchResolve, TheBoundOnTheSecondsAnswersUnknownWithExitStatusZero) {
  TempDir scratch;
  WriteFile(scratch.File("php.cnf"), PigeonholeText(8, 7));
  for (const std::string strategy : {"given-clause", "dp", "saturate"}) {
    SCOPED_TRACE(strategy);
    // The bound on the clauses is set very high so that the clock is what stops the search. With a
    // lower one the run might end on the other bound, and the expected comment would not match.
    const ProgramRun run =
        Resolve({scratch.File("php.cnf"), "--strategy", strategy, "--max-seconds", "0.1",
                 "--max-clauses", "100000000", "--proof", scratch.File("p")});
    EXPECT_EQ(run.Status, 0);
    const Answer answer = ReadAnswer(run.Out);
    EXPECT_EQ(answer.Verdict, "UNKNOWN");
    // The bound is repeated as given, not as the time really taken, so the text can be compared
    // exactly.
    EXPECT_EQ(answer.Comments.end()[-2], "stopped: 0.1 s went by (--max-seconds)");
    EXPECT_EQ(answer.Comments.back(), "no proof written: no contradiction was derived");
    EXPECT_FALSE(std::filesystem::exists(scratch.File("p")));
  }
}

#ifndef _WIN32  // signals are POSIX's
TEST(BatchResolve, AnInterruptEndsTheSearchWithALineThatSaysSo) {
  TempDir scratch;
  WriteFile(scratch.File("php.cnf"), PigeonholeText(8, 7));
  for (const std::string strategy : {"given-clause", "dp", "saturate"}) {
    SCOPED_TRACE(strategy);
    test_support::ChildOptions options;
    // The output goes to a file, which the test reads once the child has ended.
    options.OutputFile = scratch.File("out.txt");
    test_support::ChildProcess child = test_support::ChildProcess::Start(
        test_support::BatchCommand({"resolve", scratch.File("php.cnf"), "--strategy", strategy,
                                    "--max-clauses", "100000000", "--proof", scratch.File("p")}),
        options);
    // Gives the child time to get into the search before the signal comes. The set must be hard
    // enough to keep it busy for longer than this; otherwise it would be finished and the status
    // would be that of an answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(child.Pid(), SIGINT);
    const ProgramRun run = child.Wait();
    // The shell's convention for a program ended by a signal, here 130 with SIGINT as 2. It
    // differs from 0, so an interrupt is not taken for the UNKNOWN of a bound.
    EXPECT_EQ(run.Status, 128 + SIGINT) << run.Err;
    const std::string out = ReadFile(scratch.File("out.txt"));
    ASSERT_TRUE(out.ends_with("\n")) << out;
    // Cuts out the last line. The search for a line end starts one character before the final one,
    // so it finds the end of the line before. If there is none, npos + 1 is 0 and the whole output
    // is taken.
    const std::string last = out.substr(out.rfind('\n', out.size() - 2) + 1);
    EXPECT_TRUE(last.starts_with("c interrupted by SIGINT while ")) << out;
    EXPECT_FALSE(std::filesystem::exists(scratch.File("p")));
  }
}
#endif

#ifndef _WIN32  // a pseudo-terminal: POSIX only
// On a terminal each strategy shows how far it got on one line, rewritten in place each second,
// and clears it at the end; the answer on standard output holds none of it.
TEST(BatchResolve, OnATerminalAProgressLineIsRewrittenInPlaceAndClearedAtTheEnd) {
  TempDir scratch;
  WriteFile(scratch.File("php.cnf"), PigeonholeText(8, 7));
  // The first two strategies share their wording but for the word after the first number, and
  // saturation counts visited pairs instead. The optional s allows for "1 clause".
  const std::pair<std::string, std::string> cases[] = {
      {"given-clause", "c resolving: [0-9]+ given, [0-9]+ clauses? kept, [0-9]+ s"},
      {"dp", "c resolving: [0-9]+ eliminated, [0-9]+ clauses? kept, [0-9]+ s"},
      {"saturate", "c saturating: [0-9]+ clauses?, [0-9]+ pairs visited, [0-9]+ s"},
  };
  for (const auto& [strategy, line] : cases) {
    SCOPED_TRACE(strategy);
    // The child's standard output goes to the file, while Shown holds what appeared on the
    // terminal, so the two can be examined separately. The bound of 2.5 seconds leaves time for a
    // display that is renewed once a second.
    const test_support::TerminalRun run = test_support::RunOnATerminal(
        test_support::BatchCommand({"resolve", scratch.File("php.cnf"), "--strategy", strategy,
                                    "--max-seconds", "2.5", "--max-clauses", "100000000"}),
        scratch.File("out.txt"));
    // A machine that cannot provide a pseudo-terminal gives no result here, so the test is skipped
    // with the reason and not failed.
    if (!run.Opened) {
      GTEST_SKIP() << run.Why;
    }
    EXPECT_EQ(run.Status, 0);
    // Each renewal goes back to the start of the line with a carriage return, writes the text and
    // erases what is left of a longer one with ESC [ K. At least one must appear. The final return
    // and erase without text leave the line blank, and nothing else may be on the terminal.
    EXPECT_TRUE(std::regex_match(run.Shown, std::regex("(\r" + line + "\x1b\\[K)+\r\x1b\\[K")))
        << run.Shown;
    EXPECT_EQ(ReadFile(scratch.File("out.txt")).find("resolving:"), std::string::npos);
  }
}
#endif

#ifndef _WIN32  // no device there that is always full
#ifndef _WIN32  // symbolic links and devices as POSIX has them
// A proof named through a symbolic link is written to the file the link leads to, and the link
// stays; a device behind the name is written directly, never replaced by a file of ours.
TEST(BatchResolve, AProofThroughALinkOrToADeviceKeepsWhatTheNameIs) {
  TempDir scratch;
  const std::string cnf = TAVRION_EXAMPLES_DIR "/pigeonhole-3-2.cnf";
  ASSERT_EQ(Resolve({cnf, "--proof", scratch.File("plain.trace")}).Status, 20);
  // The proof as it comes without a link, against which the linked ones are compared. This relies
  // on the same input giving the same proof on each run. The file is then removed so that the
  // listing at the end holds just what the cases leave.
  const std::string proof = ReadFile(scratch.File("plain.trace"));
  ASSERT_TRUE(proof.ends_with(" 0\n")) << proof;
  std::filesystem::remove(scratch.File("plain.trace"));

  struct Case {
    std::string name;
    std::string points_to;  // what the link named --proof points to
    std::string written;    // the file that then holds the proof, or "" for none
  };
  std::filesystem::create_directory(scratch.File("dir"));
  WriteFile(scratch.File("dir/earlier.trace"), "earlier\n");
  // The target is relative, so it is resolved from the folder that holds the link and not from the
  // working folder of the program.
  std::filesystem::create_symlink("dir/earlier.trace", scratch.File("middle"));
  // The first and third case lead to the same file, the third through two links. /proc/self/fd/1
  // is resolved by the process that opens it and so means the child's own standard output. The two
  // cases without a file check the status and the link itself.
  const Case cases[] = {
      {"a link to a file that is there", "dir/earlier.trace", "dir/earlier.trace"},
      {"a link to a file not there yet", "dir/new.trace", "dir/new.trace"},
      {"a link to a link", "middle", "dir/earlier.trace"},
      {"a link to standard output", "/proc/self/fd/1", ""},
      {"a link to a device", "/dev/null", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string link = scratch.File("proof.trace");
    // std::filesystem::remove takes away the link and not what it points to, so the files and
    // devices behind it are untouched between the cases.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(c.points_to, link);
    const ProgramRun run = Resolve({cnf, "--proof", link});
    EXPECT_EQ(run.Status, 20) << run.Err;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Checking the target as well as the kind rules out a link that was removed and made anew to
    // some other place.
    EXPECT_EQ(std::filesystem::read_symlink(link), c.points_to);
    if (!c.written.empty()) {
      EXPECT_EQ(ReadFile(scratch.File(c.written)), proof);
    }
  }
  // Both folders are listed, since a temporary file could have been left either beside the link or
  // beside the file it leads to.
  EXPECT_EQ(FileNames(scratch.File("dir")),
            (std::vector<std::string>{"earlier.trace", "new.trace"}));
  EXPECT_EQ(FileNames(scratch.Path()), (std::vector<std::string>{"dir", "middle", "proof.trace"}));
}
#endif

TEST(BatchResolve, AnOutputThatCannotBeWrittenIsAFailure) {
  // Linux fails each write to /dev/full with the error for a full disk. The set is satisfiable and
  // would end with 10, but an answer that did not reach its reader must not be reported as one, so
  // the status is 1.
  const ProgramRun run = Resolve({TAVRION_EXAMPLES_DIR "/pigeonhole-2-2.cnf"}, "/dev/full");
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "tavrion-batch: cannot write the output: No space left on device\n");
}
#endif

}  // namespace
}  // namespace tavrion
