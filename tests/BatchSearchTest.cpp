// tavrion-batch search, run as a user runs it: the shipped restatements of the second
// independence experiment against its reports, the separating models against the tables of the
// first experiment, the exact output for small files, the limits, the progress line on a
// terminal, bad input and the exit statuses.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BatchRun.h"
#include "ChildProcess.h"
#include "TerminalRun.h"
#include "TestSupport.h"

namespace tavrion {
namespace {

using nlohmann::json;
using test_support::Lines;
using test_support::ReadFile;
using test_support::RunBatch;
using test_support::TempDir;
using test_support::Words;
using test_support::WriteFile;

using ProgramRun = test_support::ChildOutcome;

std::string Example(std::string_view name) {
  return std::string(TAVRION_EXAMPLES_DIR) + "/" + std::string(name);
}

std::string Golden(std::string_view name) {
  return ReadFile(std::string(TAVRION_GOLDEN_DIR) + "/" + std::string(name));
}

// Lines of standard output, without the empty text after the last line end.
std::vector<std::string> OutputLines(const std::string& out) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(out.substr(start, end - start));
  }
  return lines;
}

std::vector<int> Numbers(std::string_view text) {
  std::vector<int> numbers;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      numbers.push_back(c - '0');
    }
  }
  return numbers;
}

// A table of the JSON output, flattened row by row.
std::vector<int> Flat(const json& table) {
  std::vector<int> entries;
  for (const json& entry : table) {
    if (entry.is_array()) {
      for (const json& value : entry) {
        entries.push_back(value.get<int>());
      }
    } else {
      entries.push_back(entry.get<int>());
    }
  }
  return entries;
}

// One reported negation variant of a report of the second independence experiment.
struct ReportVariant {
  int Number = 0;
  std::vector<int> Implication;  // the nine entries of its implication variant
  std::vector<int> Negation;
  std::map<std::string, bool> Axioms;                   // L9, L10, L11
  std::vector<std::pair<std::string, bool>> Catalogue;  // text, and whether it is true
};

std::vector<ReportVariant> ReadVariants(const std::string& report) {
  std::vector<ReportVariant> variants;
  std::vector<int> implication;
  for (const std::string& line : Lines(report)) {
    int number = 0;
    std::array<int, 3> negation{};
    if (line.ends_with(" L1-L8 true. ")) {
      implication = Numbers(line.substr(0, line.size() - 13));
    } else if (std::sscanf(line.c_str(), " Variant #%d. Negation: %d %d %d", &number, &negation[0],
                           &negation[1], &negation[2]) == 4) {
      ReportVariant variant;
      variant.Number = number;
      variant.Implication = implication;
      variant.Negation.assign(negation.begin(), negation.end());
      for (const std::string axiom : {"L9", "L10", "L11"}) {
        variant.Axioms[axiom] = line.find(" " + axiom + " true.") != std::string::npos;
      }
      variants.push_back(variant);
    } else if (!variants.empty() && line.starts_with("True: ")) {
      variants.back().Catalogue.emplace_back(line.substr(6), true);
    } else if (!variants.empty() && line.starts_with("Not true: ")) {
      variants.back().Catalogue.emplace_back(line.substr(10), false);
    }
  }
  return variants;
}

TEST(BatchSearch, TheRestatedStepsOfTheSecondIndependenceExperimentFindItsReportsVariants) {
  // The axioms that each step only reports; the others are its filter.
  const std::vector<std::string> reported[] = {{"L9", "L10", "L11"}, {"L11"}, {}, {}, {"L11"}};
  const size_t counts[] = {135, 66, 6, 1, 6};
  for (int step = 0; step < 5; ++step) {
    SCOPED_TRACE(step);
    const std::vector<ReportVariant> variants =
        ReadVariants(Golden("qx_log0" + std::to_string(step) + ".txt"));
    ASSERT_EQ(variants.size(), counts[step]);
    const std::string file = Example("independence2-step" + std::to_string(step) + ".toml");
    TempDir scratch;
    const ProgramRun run = RunBatch(Words("search " + file + " --json"), scratch);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const std::vector<std::string> lines = OutputLines(run.Out);
    ASSERT_EQ(lines.size(), variants.size() + 2);  // the header, the models, the summary
    EXPECT_TRUE(json::parse(lines[0]).contains("header"));
    for (size_t i = 0; i < variants.size(); ++i) {
      const ReportVariant& variant = variants[i];
      SCOPED_TRACE(variant.Number);
      const json model = json::parse(lines[i + 1]);
      EXPECT_EQ(model["model"], variant.Number);
      EXPECT_EQ(Flat(model["connectives"]["->"]), variant.Implication);
      EXPECT_EQ(Flat(model["connectives"]["~"]), variant.Negation);
      EXPECT_EQ(Flat(model["connectives"]["&"]), (std::vector<int>{0, 0, 0, 0, 1, 1, 0, 1, 2}));
      EXPECT_EQ(Flat(model["connectives"]["v"]), (std::vector<int>{0, 1, 2, 1, 1, 2, 2, 2, 2}));
      const json& formulas = model["formulas"];
      ASSERT_EQ(formulas.size(), reported[step].size() + variant.Catalogue.size());
      for (size_t a = 0; a < reported[step].size(); ++a) {
        EXPECT_EQ(formulas[a]["name"], reported[step][a]);
        EXPECT_EQ(formulas[a]["valid"], variant.Axioms.at(reported[step][a]));
      }
      for (size_t c = 0; c < variant.Catalogue.size(); ++c) {
        const json& formula = formulas[reported[step].size() + c];
        EXPECT_EQ(formula["valid"], variant.Catalogue[c].second) << formula["name"];
      }
    }
    const json summary = json::parse(lines.back())["summary"];
    EXPECT_EQ(summary["models"], variants.size());
    EXPECT_EQ(summary["complete"], true);

    // The text output names the catalogue formulas by their texts, in the report's order.
    const ProgramRun text = RunBatch(Words("search " + file), scratch);
    ASSERT_EQ(text.Status, 0) << text.Err;
    size_t model = 0;
    size_t verdict = 0;
    for (const std::string& line : OutputLines(text.Out)) {
      if (line.starts_with("model ")) {
        EXPECT_TRUE(line.starts_with("model " + std::to_string(variants[model].Number) + ": "));
        ++model;
        verdict = 0;
      } else if (line.starts_with("  ") && verdict++ >= reported[step].size()) {
        const auto& [formula, valid] =
            variants[model - 1].Catalogue[verdict - 1 - reported[step].size()];
        EXPECT_NE(line.find("  " + formula + "  "), std::string::npos) << line;
        EXPECT_EQ(line.find("not valid: ") == std::string::npos, valid) << line;
      }
    }
    EXPECT_EQ(model, variants.size());
  }
}

// The implication and negation tables that a report of the first experiment lists, as the
// JSON output writes them: {"->": entries, "~": entries}.
json ListedTables(const std::string& report) {
  json tables;
  const std::vector<std::string> lines = Lines(report);
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool negation = lines[i] == " Negation truth table ";
    if (negation || lines[i] == " Implication truth table ") {
      std::vector<int> entries;
      for (size_t row = 0; row < (negation ? 3U : 9U); ++row) {
        entries.push_back(Numbers(lines[i + 2 + row]).back());
      }
      tables[negation ? "~" : "->"] = entries;
    }
  }
  return tables;
}

TEST(BatchSearch, SeparatingModelsWithNegationAndImplicationOpenIncludeTheFirstExperimentsTables) {
  TempDir scratch;
  const auto models = [&](std::string_view example) {
    const ProgramRun run = RunBatch(Words("search " + Example(example) + " --json"), scratch);
    EXPECT_EQ(run.Status, 0) << run.Err;
    std::vector<json> tables;
    for (const std::string& line : OutputLines(run.Out)) {
      const json object = json::parse(line);
      if (object.contains("model")) {
        tables.push_back(
            {{"->", Flat(object["connectives"]["->"])}, {"~", Flat(object["connectives"]["~"])}});
      } else if (!object.contains("header")) {
        EXPECT_EQ(object["summary"]["complete"], true);
      }
    }
    return tables;
  };
  const std::vector<json> l9 = models("separate-l9.toml");
  EXPECT_EQ(l9.size(), 66U);
  EXPECT_NE(std::find(l9.begin(), l9.end(), ListedTables(Golden("qx_log1.txt"))), l9.end());
  // They are the variants of the second experiment's step 1, in the same order.
  EXPECT_EQ(l9, models("independence2-step1.toml"));
  const std::vector<json> l10 = models("separate-l10.toml");
  ASSERT_EQ(l10.size(), 6U);
  EXPECT_EQ(l10[0], ListedTables(Golden("qx_log2.txt")));
  EXPECT_EQ(models("separate-l11.toml"), std::vector<json>{ListedTables(Golden("qx_log3.txt"))});
}

constexpr std::string_view kSmall =
    "# Two values; modus ponens leaves 1->0 nothing but 0.\n"
    "values = 2\n"
    "designated = [1]\n"
    "[connectives]\n"
    "\"~\" = [\"?\", \"?\"]\n"
    "\"->\" = [[1, 1], [\"?\", 1]]\n"
    "[[formula]]\n"
    "name = \"identity\"\n"
    "text = \"A->A\"\n"
    "require = \"hold\"\n"
    "[[formula]]\n"
    "name = \"a negation\"\n"
    "text = \"~A->A\"\n"
    "[[formula]]\n"
    "text = \"~A\"\n"
    "require = \"fail\"\n"
    "[[formula]]\n"
    "text = \"~~A\"\n";

// The output with the time taken, which varies, as T.
std::string WithoutTime(const std::string& out) {
  return std::regex_replace(out, std::regex("[0-9]+\\.[0-9]+( s\n|,\"end\")"), "T$1");
}

TEST(BatchSearch, TextAndJsonOutputGiveEachModelItsEntriesAndTheReportedVerdicts) {
  TempDir scratch;
  WriteFile(scratch.File("small.toml"), kSmall);
  const ProgramRun text = RunBatch(Words("search small.toml"), scratch);
  EXPECT_EQ(text.Status, 0) << text.Err;
  EXPECT_EQ(text.Err, "");
  EXPECT_EQ(WithoutTime(text.Out),
            "small.toml: 2 values, designated 1, standard reading, 3 open entries (8 "
            "completions)\n"
            "\n"
            "model 1: 1->0 = 0, ~0 = 0, ~1 = 0\n"
            "  a negation  ~A->A  A  valid\n"
            "  ~~A         ~~A    A  not valid:  0  0\n"
            "\n"
            "model 2: 1->0 = 0, ~0 = 0, ~1 = 1\n"
            "  a negation  ~A->A  A  valid\n"
            "  ~~A         ~~A    A  not valid:  0  0\n"
            "\n"
            "model 3: 1->0 = 0, ~0 = 1, ~1 = 0\n"
            "  a negation  ~A->A  A  not valid:  0  0\n"
            "  ~~A         ~~A    A  not valid:  0  0\n"
            "\n"
            "search complete: 3 models, 8 matrices examined, T s\n");

  const ProgramRun lines = RunBatch(Words("search small.toml --json"), scratch);
  EXPECT_EQ(lines.Status, 0) << lines.Err;
  // The header with the open entries null, then each model with the reported formulas'
  // verdicts and witnesses.
  constexpr std::string_view kValid = R"("valid":true,"witness":null})";
  constexpr std::string_view kFails =
      R"("valid":false,"witness":{"assignment":{"A":0},"value":0}})";
  const std::string negation = R"({"name":"a negation","text":"~A->A","variables":["A"],)";
  const std::string twice = R"({"name":"~~A","text":"~~A","variables":["A"],)";
  EXPECT_EQ(WithoutTime(lines.Out),
            "{\"header\":{\"file\":\"small.toml\",\"values\":[{\"value\":0,\"name\":\"0\"},"
            "{\"value\":1,\"name\":\"1\"}],\"designated\":[1],\"reading\":\"standard\","
            "\"connectives\":{\"~\":[null,null],\"->\":[[1,1],[null,1]]}}}\n"
            "{\"model\":1,\"connectives\":{\"~\":[0,0],\"->\":[[1,1],[0,1]]},\"formulas\":[" +
                negation + std::string(kValid) + "," + twice + std::string(kFails) +
                "]}\n"
                "{\"model\":2,\"connectives\":{\"~\":[0,1],\"->\":[[1,1],[0,1]]},\"formulas\":[" +
                negation + std::string(kValid) + "," + twice + std::string(kFails) +
                "]}\n"
                "{\"model\":3,\"connectives\":{\"~\":[1,0],\"->\":[[1,1],[0,1]]},\"formulas\":[" +
                negation + std::string(kFails) + "," + twice + std::string(kFails) +
                "]}\n"
                "{\"summary\":{\"models\":3,\"complete\":true,\"examined\":8,\"seconds\":T,"
                "\"end\":\"complete\"}}\n");

  // ~ open over three values with ~~A required to hold: ~ = [1, 2, 2] and [2, 0, 2] are one
  // model with 0 and 1 swapped. The rows take 0 out of ~0 and 1 out of ~1 before the first
  // decision, so the search looks at the file's matrix, ~0 = 1 with ~1 = 2 and ~2 = 2, and
  // ~0 = 2 with ~1 = 0 or 2 and each ~2 = 2: 9 matrices.
  WriteFile(scratch.File("three.toml"),
            "values = 3\ndesignated = [2]\n[connectives]\n\"~\" = [\"?\", \"?\", \"?\"]\n"
            "[[formula]]\ntext = \"~~A\"\nrequire = \"hold\"\n");
  const ProgramRun all = RunBatch(Words("search three.toml --json"), scratch);
  const ProgramRun classes =
      RunBatch(Words("search --up-to-isomorphism three.toml --json"), scratch);
  EXPECT_EQ(WithoutTime(all.Out),
            "{\"header\":{\"file\":\"three.toml\",\"values\":[{\"value\":0,\"name\":\"0\"},"
            "{\"value\":1,\"name\":\"1\"},{\"value\":2,\"name\":\"2\"}],\"designated\":[2],"
            "\"reading\":\"standard\",\"connectives\":{\"~\":[null,null,null]}}}\n"
            "{\"model\":1,\"connectives\":{\"~\":[1,2,2]},\"formulas\":[]}\n"
            "{\"model\":2,\"connectives\":{\"~\":[2,0,2]},\"formulas\":[]}\n"
            "{\"model\":3,\"connectives\":{\"~\":[2,2,2]},\"formulas\":[]}\n"
            "{\"summary\":{\"models\":3,\"complete\":true,\"examined\":9,\"seconds\":T,"
            "\"end\":\"complete\"}}\n");
  EXPECT_EQ(WithoutTime(classes.Out),
            "{\"header\":{\"file\":\"three.toml\",\"values\":[{\"value\":0,\"name\":\"0\"},"
            "{\"value\":1,\"name\":\"1\"},{\"value\":2,\"name\":\"2\"}],\"designated\":[2],"
            "\"reading\":\"standard\",\"connectives\":{\"~\":[null,null,null]}}}\n"
            "{\"model\":1,\"connectives\":{\"~\":[1,2,2]},\"formulas\":[]}\n"
            "{\"model\":2,\"connectives\":{\"~\":[2,2,2]},\"formulas\":[]}\n"
            "{\"summary\":{\"models\":2,\"complete\":true,\"examined\":8,\"seconds\":T,"
            "\"end\":\"complete\"}}\n");
  const ProgramRun classes_text = RunBatch(Words("search three.toml --up-to-isomorphism"), scratch);
  EXPECT_EQ(OutputLines(WithoutTime(classes_text.Out)).back(),
            "search complete: 2 models up to isomorphism, 8 matrices examined, T s");
}

// The model lines of every kind, against what search has always written for them (the golden
// files were written before the lines were written straight into a buffer): values the file
// names, in the witnesses too; names and texts that JSON escapes; connectives of the file's own
// with 0, 1, 2 and 3 operands, open; a formula without variables; values of two digits.
TEST(BatchSearch, ModelLinesOfEveryKindAreWrittenAsTheGoldenFilesHaveThem) {
  TempDir scratch;
  const std::string fixtures = std::string(TAVRION_FIXTURES_DIR) + "/";
  for (const std::string name : {"search-lines-named", "search-lines-eleven"}) {
    const std::string golden_base = fixtures + name;
    WriteFile(scratch.File(name + ".toml"), ReadFile(golden_base + ".toml"));
    for (const auto& [options, golden] :
         {std::pair{" --json", ".jsonl"}, std::pair{" --tables", ".txt"}}) {
      SCOPED_TRACE(name + options);
      const ProgramRun run =
          RunBatch(Words("search " + name + ".toml --max-models 12 --jobs 1" + options), scratch);
      EXPECT_EQ(run.Status, 0) << run.Err;
      // All but the summary, whose count of matrices examined is the search's own business.
      const size_t summary =
          run.Out.rfind(std::string(options) == " --json" ? "{\"summary\"" : "\nsearch stopped");
      EXPECT_EQ(run.Out.substr(0, summary), ReadFile(golden_base + golden));
    }
  }
}

// Six values, "->" wholly open, A->A to fail while A->(B->A) and the self-distribution law
// hold: no completion is a model (A->A follows from the two by modus ponens), but no row tells
// until deep in the tree, and the tree has 6^36 leaves.
std::string Endless() {
  std::string row = "[";
  for (int v = 0; v < 6; ++v) {
    row += v == 0 ? "\"?\"" : ", \"?\"";
  }
  row += "]";
  std::string table = "[" + row;
  for (int v = 1; v < 6; ++v) {
    table += ", " + row;
  }
  return "values = 6\ndesignated = [5]\n[connectives]\n\"->\" = " + table +
         "]\n"
         "[[formula]]\ntext = \"A->(B->A)\"\nrequire = \"hold\"\n"
         "[[formula]]\ntext = \"(A->(B->C))->((A->B)->(A->C))\"\nrequire = \"hold\"\n"
         "[[formula]]\ntext = \"A->A\"\nrequire = \"fail\"\n";
}

// Three values, all four tables wholly open and nothing demanded: every one of the 3^30
// completions is a model, and no row is ever evaluated on the way.
std::string Unconstrained() {
  const std::string row = R"(["?", "?", "?"])";
  const std::string table = "[" + row + ", " + row + ", " + row + "]";
  return "values = 3\ndesignated = [2]\nmodus_ponens = \"ignore\"\n[connectives]\n\"~\" = " + row +
         "\n\"->\" = " + table + "\n\"&\" = " + table + "\n\"v\" = " + table +
         "\n[[formula]]\ntext = \"A\"\n";
}

// The JSON output's lines that hold a model.
size_t ModelLines(const std::vector<std::string>& lines) {
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("{\"model\":");
  }));
}

// Named values, an open entry of a connective of the file's own, a rule the models must keep
// and a formula that must hold: []A -> A leaves []f only f, necessitation []t only t; each of
// the four tries after the file's own matrix is examined.
TEST(BatchSearch, OwnConnectivesNamedValuesAndRulesAreSearchedAndWrittenAsTheFileSpellsThem) {
  TempDir scratch;
  WriteFile(scratch.File("own.toml"),
            "values = [\"f\", \"t\"]\ndesignated = [\"t\"]\n[connectives]\n"
            "\"->\" = [[\"t\", \"t\"], [\"f\", \"t\"]]\n\"[]\" = [\"?\", \"?\"]\n"
            "[[rule]]\nname = \"necessitation\"\npremises = [\"A\"]\nconclusion = \"[]A\"\n"
            "[[formula]]\nname = \"T\"\ntext = \"[]A -> A\"\nrequire = \"hold\"\n"
            "[[formula]]\nname = \"D\"\ntext = \"[]A -> [][]A\"\n");
  // T's row f takes t out of []f and the rule's row t takes f out of []t before the first
  // decision, so the search looks at the file's matrix and one value of each entry: 3.
  const ProgramRun text = RunBatch(Words("search own.toml --show-parse"), scratch);
  EXPECT_EQ(text.Status, 0) << text.Err;
  EXPECT_EQ(WithoutTime(text.Out),
            "own.toml: 2 values, designated t, standard reading, 2 open entries (4 completions)\n"
            "\n"
            "parsed as read:\n"
            " T  (([]A) -> A)\n"
            " D  (([]A) -> ([]([]A)))\n"
            " rule necessitation: A / ([]A)\n"
            "\n"
            "model 1: []f = f, []t = t\n"
            "  D  []A -> [][]A  A  valid\n"
            "\n"
            "search complete: 1 model, 3 matrices examined, T s\n");
  const ProgramRun json = RunBatch(Words("search own.toml --json"), scratch);
  EXPECT_EQ(json.Status, 0) << json.Err;
  const std::vector<std::string> lines = OutputLines(json.Out);
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(nlohmann::json::parse(lines[1])["connectives"]["[]"], nlohmann::json::parse("[0, 1]"));
}

// What examined counts, as README defines it: the file's matrix and each choice of a value;
// a value that modus ponens rules out by itself is no choice.
TEST(BatchSearch, ExaminedCountsTheFilesMatrixAndEachChoiceModusPonensLeaves) {
  TempDir scratch;
  struct Case {
    std::string implication;
    std::string modus_ponens;
    int examined;
    int models;
  };
  const Case cases[] = {
      {R"([[1, 1], ["?", 1]])", "require", 2, 1},  // 1->0 = 1 breaks modus ponens
      {R"([[1, 1], ["?", 1]])", "ignore", 3, 2},
      {R"([["?", 1], ["?", 1]])", "require", 5, 2},  // 0->0 two ways, then 1->0 only 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.implication + " " + c.modus_ponens);
    WriteFile(scratch.File("mp.toml"), "values = 2\ndesignated = [1]\nmodus_ponens = \"" +
                                           c.modus_ponens + "\"\n[connectives]\n\"->\" = " +
                                           c.implication + "\n[[formula]]\ntext = \"A->A\"\n");
    const ProgramRun run = RunBatch(Words("search mp.toml --json"), scratch);
    EXPECT_EQ(run.Status, 0) << run.Err;
    const json summary = json::parse(OutputLines(run.Out).back())["summary"];
    EXPECT_EQ(summary["examined"], c.examined);
    EXPECT_EQ(summary["models"], c.models);
  }
}

TEST(BatchSearch, TheLimitsHoldForASearchThatNothingConstrains) {
  TempDir scratch;
  WriteFile(scratch.File("open.toml"), Unconstrained());
  struct Case {
    std::string limit;
    std::string end;
  };
  const Case cases[] = {
      {"--max-seconds 0.1", "time-limit"},
      {"--max-seconds 0.001", "time-limit"},
      {"--max-models 5", "model-limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const ProgramRun run =
        RunBatch(Words("search open.toml --json " + c.limit), scratch, scratch.File("out.json"));
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::vector<std::string> lines = OutputLines(ReadFile(scratch.File("out.json")));
    ASSERT_FALSE(lines.empty());
    const json summary = json::parse(lines.back())["summary"];
    EXPECT_EQ(summary["complete"], false);
    EXPECT_EQ(summary["end"], c.end);
    EXPECT_EQ(summary["models"], ModelLines(lines));
    if (c.end == "time-limit") {
      // Without the limit this search runs for minutes; a loaded machine (or the sanitizers)
      // may delay the stop by a fraction of a second, which is no fault.
      EXPECT_LT(summary["seconds"].get<double>(), std::stod(c.limit.substr(14)) + 1.0);
    } else {
      EXPECT_EQ(summary["models"], 5);
    }
  }
}

TEST(BatchSearch, TheLimitsStopTheSearchWithCompleteFalse) {
  TempDir scratch;
  const std::string step0 = Example("independence2-step0.toml");
  const ProgramRun two = RunBatch(Words("search " + step0 + " --json --max-models 2"), scratch);
  EXPECT_EQ(two.Status, 0) << two.Err;
  const std::vector<std::string> lines = OutputLines(two.Out);
  ASSERT_EQ(lines.size(), 4U);
  EXPECT_EQ(json::parse(lines[2])["model"], 2);
  const json summary = json::parse(lines[3])["summary"];
  EXPECT_EQ(summary["models"], 2);
  EXPECT_EQ(summary["complete"], false);
  EXPECT_EQ(summary["end"], "model-limit");
  const ProgramRun two_text = RunBatch(Words("search " + step0 + " --max-models 2"), scratch);
  EXPECT_TRUE(
      OutputLines(two_text.Out).back().starts_with("search stopped at --max-models 2: 2 models, "));

  WriteFile(scratch.File("endless.toml"), Endless());
  const ProgramRun timed = RunBatch(Words("search endless.toml --json --max-seconds 0.3"), scratch);
  EXPECT_EQ(timed.Status, 0) << timed.Err;
  EXPECT_EQ(timed.Err, "");  // no progress line: standard error is not a terminal
  const json stopped = json::parse(OutputLines(timed.Out).back())["summary"];
  EXPECT_EQ(stopped["models"], 0);
  EXPECT_EQ(stopped["complete"], false);
  EXPECT_EQ(stopped["end"], "time-limit");
  EXPECT_GE(stopped["seconds"].get<double>(), 0.3);
  const ProgramRun timed_text = RunBatch(Words("search endless.toml --max-seconds 0.3"), scratch);
  EXPECT_TRUE(OutputLines(timed_text.Out)
                  .back()
                  .starts_with("search stopped at --max-seconds 0.3: 0 models, "));
}

#ifndef _WIN32  // a pseudo-terminal: POSIX only
// Interrupted while it writes models, the search finishes the line it is writing, writes its
// summary and ends with 128 + the signal: the output holds whole lines only.
TEST(BatchSearch, AnInterruptEndsTheSearchOnAWholeLineWithItsSummary) {
  constexpr rlim_t kMaxOutput = rlim_t{1} << 30;
  TempDir scratch;
  WriteFile(scratch.File("open.toml"), Unconstrained());
  struct Case {
    int signal_number;
    bool json_output;
    std::string text_end;
  };
  const Case cases[] = {
      {SIGINT, true, ""},
      {SIGTERM, true, ""},
      {SIGHUP, true, ""},
      {SIGINT, false, "search stopped by an interrupt (SIGINT): "},
      {SIGTERM, false, "search stopped by an interrupt (SIGTERM): "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal_number) + (c.json_output ? " json" : " text"));
    test_support::ChildOptions options;
    options.OutputFile = scratch.File("out.txt");
    // The search writes hundreds of megabytes a second and would not end by itself: should the
    // interrupt go unnoticed, the write past this size fails and ends it, and the test fails
    // instead of filling the disk.
    options.BeforeStart = [] {
      const rlimit file_size{kMaxOutput, kMaxOutput};
      return ::setrlimit(RLIMIT_FSIZE, &file_size) == 0;
    };
    std::vector<std::string> argv = {TAVRION_BATCH, "search", scratch.File("open.toml")};
    if (c.json_output) {
      argv.emplace_back("--json");
    }
    test_support::ChildProcess child = test_support::ChildProcess::Start(argv, options);
    // Interrupted once it has written some models, however slow the machine. The size is asked
    // for, never the file read: reading a file that grows faster than it is read never ends.
    std::error_code error;
    for (int i = 0; i < 500 && std::filesystem::file_size(scratch.File("out.txt"), error) < 20000;
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child.Pid(), c.signal_number);
    const ProgramRun run = child.Wait();
    EXPECT_EQ(run.Status, 128 + c.signal_number) << run.Err;
    const std::string out = ReadFile(scratch.File("out.txt"));
    ASSERT_TRUE(out.ends_with("\n"));
    const std::vector<std::string> lines = OutputLines(out);
    ASSERT_GT(lines.size(), 2U);
    if (c.json_output) {
      for (const std::string& line : lines) {
        EXPECT_TRUE(json::accept(line)) << line;
      }
      const json summary = json::parse(lines.back())["summary"];
      EXPECT_EQ(summary["complete"], false);
      EXPECT_EQ(summary["end"], "interrupted");
      EXPECT_EQ(summary["models"], ModelLines(lines));
    } else {
      EXPECT_TRUE(lines.back().starts_with(c.text_end)) << lines.back();
    }
  }
}

// True while the child runs: it has not ended (it is not waited for here, only looked at).
bool StillRunning(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

// A reader that reads nothing holds the search in the middle of a line: the first interrupt
// waits for that line to be written, a second ends the search at once.
TEST(BatchSearch, ASecondInterruptEndsASearchThatCannotFinishItsLine) {
  TempDir scratch;
  WriteFile(scratch.File("open.toml"), Unconstrained());
  const std::string fifo = scratch.File("out.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  // Opened for reading first, so that the child's open for writing does not wait; never read.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0) << std::strerror(errno);
  test_support::ChildOptions options;
  options.OutputFile = fifo;
  test_support::ChildProcess child = test_support::ChildProcess::Start(
      {TAVRION_BATCH, "search", scratch.File("open.toml"), "--json"}, options);
  int queued = 0;
  for (int i = 0; i < 500 && ::ioctl(reader, FIONREAD, &queued) == 0 && queued < 65536; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // until the pipe is full
  }
  ::kill(child.Pid(), SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(StillRunning(child.Pid())) << "the first interrupt ended a search mid-line";
  ::kill(child.Pid(), SIGINT);
  for (int i = 0; i < 1000 && StillRunning(child.Pid()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const bool ended = !StillRunning(child.Pid());
  if (!ended) {
    ::kill(child.Pid(), SIGKILL);
  }
  const test_support::ChildOutcome run = child.Wait();
  ::close(reader);
  EXPECT_TRUE(ended) << "the second interrupt did not end the search";
  EXPECT_EQ(run.Status, 130) << run.Err;
}

TEST(BatchSearch, OnATerminalAProgressLineIsShownAndClearedAtTheEnd) {
  TempDir scratch;
  WriteFile(scratch.File("endless.toml"), Endless());
  const std::string out = scratch.File("out.txt");
  const test_support::TerminalRun run = test_support::RunOnATerminal(
      {TAVRION_BATCH, "search", scratch.File("endless.toml"), "--max-seconds", "1.5"}, out);
  if (!run.Opened) {
    GTEST_SKIP() << run.Why;
  }
  EXPECT_EQ(run.Status, 0);
  const std::string& shown = run.Shown;
  EXPECT_TRUE(std::regex_search(
      shown, std::regex("^\rsearch: [0-9]+\\.[0-9]{2}% of the space decided, (about [0-9]+ "
                        "(s|min [0-9]+ s|h [0-9]+ min|days) left|more than a century left|time "
                        "left unknown), 0 models so far, [0-9]+ matrices examined, "
                        "[0-9]+\\.[0-9]{3} s\x1b\\[K")))
      << shown;
  EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << shown;
  EXPECT_TRUE(OutputLines(ReadFile(out)).back().starts_with("search stopped at --max-seconds 1.5"));
}

#endif

TEST(BatchSearch, BadInputIsToldAsCheckTellsItWithExitStatusTwo) {
  const std::string start = "values = 3\ndesignated = [2]\n[connectives]\n";
  const std::string negation = start + "\"~\" = [\"?\", 1, 0]\n";
  // Ten values and seven variables: 10^7 rows.
  const std::string wide = "values = 10\ndesignated = [9]\n[connectives]\n\"&\" = [" + [] {
    std::string rows;
    for (int x = 0; x < 10; ++x) {
      rows += x == 0 ? "[" : ", [";
      for (int y = 0; y < 10; ++y) {
        rows += (y == 0 ? "" : ", ") + std::to_string(std::min(x, y));
      }
      rows += "]";
    }
    return rows;
  }() + "]\n[[formula]]\ntext = \"A&B&C&D&E&F&G\"\nrequire = \"fail\"\n";
  struct Case {
    std::string what;
    std::string file;  // the contents of m.toml
    std::string error;
  };
  const Case cases[] = {
      {"TOML syntax", "values = 3 x\n",
       "m.toml:1:12: Error while parsing key-value pair: expected a comment or whitespace, saw "
       "'x'"},
      {"an open entry misspelt", start + "\"~\" = [2, \"x\", 0]\n",
       "m.toml:4:11: an open entry is written \"?\""},
      {"an empty list", start + "\"~\" = [2, [], 0]\n",
       "m.toml:4:11: an open entry needs at least one value"},
      {"a value twice", start + "\"~\" = [2, [1, 1], 0]\n", "m.toml:4:15: value 1 is listed twice"},
      {"a listed value outside", start + "\"~\" = [2, [0, 3], 0]\n",
       "m.toml:4:15: entry 3 is not a truth value (0 to 2)"},
      {"an unknown demand", negation + "[[formula]]\ntext = \"~A\"\nrequire = \"maybe\"\n",
       R"(m.toml:7:11: 'require' must be "hold" or "fail")"},
      {"an unknown modus ponens demand", "values = 3\ndesignated = [2]\nmodus_ponens = 1\n",
       R"(m.toml:3:16: 'modus_ponens' must be "require" or "ignore")"},
      {"a formula's syntax", negation + "[[formula]]\ntext = \"~(A\"\n",
       "m.toml:6:10: unmatched '('"},
      {"no table", negation + "[[formula]]\ntext = \"~A->A\"\n",
       "m.toml:6:11: no table for '->' in [connectives]"},
      {"too large to search", wide,
       "m.toml:6:8: the formulas with a 'require' up to this one are too large to search: their "
       "truth tables come to 70000000 rows times (connectives + 1), more than the limit of "
       "16777216"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir scratch;
    WriteFile(scratch.File("m.toml"), c.file);
    const ProgramRun run = RunBatch(Words("search m.toml"), scratch);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err, c.error + "\n");
    EXPECT_EQ(run.Out, "");
  }

  TempDir scratch;
  const std::string try_help = "Try 'tavrion-batch search --help'.\n";
  const struct {
    std::string arguments;
    std::string error;
  } usage[] = {
      {"search missing.toml", "missing.toml: cannot open: No such file or directory\n"},
      {"search", "tavrion-batch: MATRIX is required\n" + try_help},
      {"search a.toml --max-models 0",
       "tavrion-batch: --max-models: '0' is not a whole number from 1 to 2^63-1\n" + try_help},
      {"search a.toml --max-seconds nan",
       "tavrion-batch: --max-seconds: 'nan' is not a number of seconds above 0\n" + try_help},
      {"search a.toml --max-seconds",
       "tavrion-batch: --max-seconds: 1 required S missing\n" + try_help},
  };
  for (const auto& c : usage) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = RunBatch(Words(c.arguments), scratch);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err, c.error);
    EXPECT_EQ(run.Out, "");
  }
}

#ifndef _WIN32  // no device there that is always full
TEST(BatchSearch, AnOutputThatCannotBeWrittenHasExitStatusOne) {
  TempDir scratch;
  for (const std::string_view options : {"", " --json"}) {
    SCOPED_TRACE(options);
    const ProgramRun run =
        RunBatch(Words("search " + Example("independence2-step0.toml") + std::string(options)),
                 scratch, "/dev/full");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "tavrion-batch: cannot write the output: No space left on device\n");
  }
}
#endif

}  // namespace
}  // namespace tavrion
