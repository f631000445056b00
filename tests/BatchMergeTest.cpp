// search on many workers and in shards, run as a user runs it: the output of --jobs N, and of N
// shards joined by merge, against the output of one worker over the whole search, byte for byte
// (the seconds aside); and the shards merge refuses, each told with the file's name.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "BatchRun.h"
#include "ChildProcess.h"
#include "TestSupport.h"

namespace tavrion {
namespace {

using test_support::ReadFile;
using test_support::RunBatch;
using test_support::TempDir;
using test_support::Words;
using test_support::WriteFile;

std::string Example(std::string_view name) {
  return std::string(TAVRION_EXAMPLES_DIR) + "/" + std::string(name);
}

std::string WithoutSeconds(const std::string& out) {
  // The seconds are on the summary, the last line: the regular expression, slow over megabytes
  // of models in a build with the sanitizers, reads that line alone.
  static const std::regex kSeconds("\"seconds\":[0-9.e+-]+|[0-9]+\\.[0-9]{3} s\n");
  const size_t end = out.size() < 2 ? std::string::npos : out.rfind('\n', out.size() - 2);
  const size_t last = end == std::string::npos ? 0 : end + 1;
  return out.substr(0, last) + std::regex_replace(out.substr(last), kSeconds, "T");
}

// Four values, "->" and "~" open and L1, L4 and L10 required: some thousand models, enough for
// the workers to split the tree many times and to hold models for the writer.
constexpr std::string_view kFourValues =
    "values = 4\ndesignated = [3]\n[connectives]\n"
    "\"->\" = [[\"?\", \"?\", \"?\", \"?\"], [\"?\", \"?\", \"?\", \"?\"], "
    "[\"?\", \"?\", \"?\", \"?\"], [\"?\", \"?\", \"?\", \"?\"]]\n"
    "\"~\" = [\"?\", \"?\", 1, 0]\n"
    "\"&\" = [[0, 0, 0, 0], [0, 1, 1, 1], [0, 1, 2, 2], [0, 1, 2, 3]]\n"
    "[[formula]]\nname = \"L1\"\ntext = \"A->(B->A)\"\nrequire = \"hold\"\n"
    "[[formula]]\nname = \"L4\"\ntext = \"(A&B)->A\"\nrequire = \"hold\"\n"
    "[[formula]]\nname = \"L10\"\ntext = \"(~A)->(A->B)\"\nrequire = \"hold\"\n"
    "[[formula]]\nname = \"L11\"\ntext = \"(A->B)->((A->~B)->~A)\"\n";

constexpr int kShardCounts[] = {1, 3, 17};
constexpr const char* kWorkerCounts[] = {"3", "16"};

// Under wine a search on several threads now and then stops short of its end and waits for
// ever (about one run in forty of `search --json --jobs 3`, the last lines unwritten), and
// these comparisons start hundreds of such runs; there the workers and shards are compared in
// one process by MatrixSearch's random searches, and merge by its refusals below.
#ifdef _WIN32
#define TAVRION_SKIP_UNDER_WINE() \
  GTEST_SKIP() << "searches on many threads hang now and then under wine"
#else
#define TAVRION_SKIP_UNDER_WINE()
#endif

// The shards' searches of the tests that do run under wine take one thread there.
#ifdef _WIN32
constexpr const char* kShardJobs = "1";
#else
constexpr const char* kShardJobs = "3";
#endif

struct Searched {
  std::string File;
  std::string Options;
};

std::vector<Searched> Searches(const TempDir& scratch) {
  WriteFile(scratch.File("four.toml"), std::string(kFourValues));
  return {
      {Example("separate-l9.toml"), ""},
      {Example("separate-l10.toml"), "--up-to-isomorphism"},
      {Example("independence2-step0.toml"), ""},
      {Example("independence2-step2.toml"), "--up-to-isomorphism"},
      {"four.toml", ""},
      {"four.toml", "--up-to-isomorphism"},
  };
}

TEST(BatchMerge, EveryNumberOfWorkersWritesWhatOneWorkerWrites) {
  TAVRION_SKIP_UNDER_WINE();
  TempDir scratch;
  for (const Searched& searched : Searches(scratch)) {
    for (const auto& [format, limit] :
         {std::pair{"", ""}, std::pair{" --json", ""}, std::pair{" --json", " --max-models 5"},
          std::pair{"", " --count"}}) {
      std::string command = "search " + searched.File + " " + searched.Options;
      command += format;
      command += limit;
      command += " --jobs ";
      SCOPED_TRACE(command);
      const test_support::ChildOutcome one = RunBatch(Words(command + "1"), scratch);
      ASSERT_EQ(one.Status, 0) << one.Err;
      for (const std::string jobs : kWorkerCounts) {
        const test_support::ChildOutcome many = RunBatch(Words(command + jobs), scratch);
        EXPECT_EQ(many.Status, 0) << many.Err;
        EXPECT_EQ(WithoutSeconds(many.Out), WithoutSeconds(one.Out)) << jobs << " workers";
      }
    }
  }
}

// What the whole search writes and what merge writes from its shards: the JSON form, the text
// form (which takes the matrix file) and the counts alone.
struct MergedForm {
  std::string Search;
  std::string Merge;
};

std::vector<MergedForm> MergedForms(const std::string& file) {
  return {
      {" --json", ""},
      {"", " --text --matrix " + file},
      {" --json --count", " --count"},
      {" --count", " --text --count --matrix " + file},
  };
}

// Writes the shards of `search` into part1.jsonl ... and gives the merge's arguments but the
// form, the shards last in the reverse order (merge takes them in any order).
std::vector<std::string> WriteShards(const std::string& search, int count, const TempDir& scratch) {
  std::vector<std::string> parts;
  for (int index = count; index >= 1; --index) {
    const std::string part = "part" + std::to_string(index) + ".jsonl";
    const test_support::ChildOutcome shard =
        RunBatch(Words(search + " --json --jobs " + kShardJobs + " --shard " +
                       std::to_string(index) + "/" + std::to_string(count)),
                 scratch, scratch.File(part));
    EXPECT_EQ(shard.Status, 0) << shard.Err;
    parts.push_back(part);
  }
  return parts;
}

test_support::ChildOutcome Merge(const std::string& options, const std::vector<std::string>& parts,
                                 const TempDir& scratch) {
  std::vector<std::string> merge = Words("merge " + options);
  merge.insert(merge.end(), parts.begin(), parts.end());
  return RunBatch(merge, scratch);
}

TEST(BatchMerge, ShardsMergedAreTheWholeSearch) {
  TAVRION_SKIP_UNDER_WINE();
  TempDir scratch;
  for (const Searched& searched : Searches(scratch)) {
    const std::string search = "search " + searched.File + " " + searched.Options;
    std::vector<std::string> wholes;
    for (const MergedForm& form : MergedForms(searched.File)) {
      const test_support::ChildOutcome one =
          RunBatch(Words(search + form.Search + " --jobs 1"), scratch);
      ASSERT_EQ(one.Status, 0) << one.Err;
      wholes.push_back(WithoutSeconds(one.Out));
    }
    for (const int count : kShardCounts) {
      SCOPED_TRACE(search + " in " + std::to_string(count) + " shards");
      const std::vector<std::string> parts = WriteShards(search, count, scratch);
      for (size_t f = 0; f < wholes.size(); ++f) {
        const MergedForm form = MergedForms(searched.File)[f];
        const test_support::ChildOutcome merged =
            Merge(form.Merge + " " + searched.Options, parts, scratch);
        EXPECT_EQ(merged.Status, 0) << merged.Err;
        EXPECT_EQ(WithoutSeconds(merged.Out), wholes[f]) << "merge" << form.Merge;
      }
    }
  }
}

// Shards that stopped: at --max-models, the first models of the whole search (whose shards
// examine more matrices than it), on searches where some shard has more models than the limit
// (when none has, the shards are the whole search); at the time limit or by an interrupt, the
// summary says which shard it was, since the shards do not record the seconds or the signal.
TEST(BatchMerge, ShardsThatStoppedSayHowTheMergeEnded) {
  TAVRION_SKIP_UNDER_WINE();
  TempDir scratch;
  const auto without_examined = [](const std::string& out) {
    return std::regex_replace(WithoutSeconds(out),
                              std::regex("\"examined\":[0-9]+|[0-9]+ matrices examined"), "E");
  };
  WriteFile(scratch.File("four.toml"), std::string(kFourValues));
  const std::vector<Searched> searches = {{Example("separate-l9.toml"), ""},
                                          {Example("independence2-step0.toml"), ""},
                                          {"four.toml", ""},
                                          {"four.toml", "--up-to-isomorphism"}};
  for (const Searched& searched : searches) {
    const std::string search = "search " + searched.File + " " + searched.Options;
    for (const int count : {3, 17}) {
      SCOPED_TRACE(search + " --max-models 3 in " + std::to_string(count) + " shards");
      const std::vector<std::string> parts =
          WriteShards(search + " --max-models 3", count, scratch);
      for (const MergedForm& form : MergedForms(searched.File)) {
        const test_support::ChildOutcome one =
            RunBatch(Words(search + form.Search + " --max-models 3 --jobs 1"), scratch);
        const test_support::ChildOutcome merged =
            Merge(form.Merge + " " + searched.Options, parts, scratch);
        EXPECT_EQ(merged.Status, 0) << merged.Err;
        EXPECT_EQ(without_examined(merged.Out), without_examined(one.Out)) << "merge" << form.Merge;
      }
    }
  }

  const std::vector<std::string> parts = WriteShards("search four.toml", 3, scratch);
  const std::string second = ReadFile(scratch.File("part2.jsonl"));
  for (const auto& [end, text] :
       {std::pair{"time-limit", "search stopped at --max-seconds in shard 2 of 3: "},
        std::pair{"interrupted", "search stopped by an interrupt (shard 2 of 3): "}}) {
    WriteFile(scratch.File("part2.jsonl"),
              std::regex_replace(second, std::regex(R"re("complete":true(.*)"complete")re"),
                                 std::string(R"("complete":false$1")") + end + "\""));
    const test_support::ChildOutcome json = Merge("", parts, scratch);
    EXPECT_EQ(json.Status, 0) << json.Err;
    EXPECT_TRUE(std::regex_search(
        json.Out, std::regex(std::string("\"complete\":false,.*\"end\":\"") + end + "\"}}\n$")))
        << json.Out.substr(json.Out.rfind('{'));
    const test_support::ChildOutcome merged = Merge("--text --matrix four.toml", parts, scratch);
    EXPECT_EQ(merged.Status, 0) << merged.Err;
    EXPECT_NE(merged.Out.find("\n\n" + std::string(text)), std::string::npos) << merged.Out;
  }
}

// Shards written with --count hold no models: merge counts them, and only when asked to.
TEST(BatchMerge, CountedShardsMergeOnlyToACount) {
  TempDir scratch;
  WriteFile(scratch.File("four.toml"), std::string(kFourValues));
  const std::vector<std::string> parts = WriteShards("search four.toml --count", 3, scratch);
  const test_support::ChildOutcome one =
      RunBatch(Words("search four.toml --json --count --jobs 1"), scratch);
  const test_support::ChildOutcome merged = Merge("--count", parts, scratch);
  EXPECT_EQ(merged.Status, 0) << merged.Err;
  EXPECT_EQ(WithoutSeconds(merged.Out), WithoutSeconds(one.Out));
  const test_support::ChildOutcome refused = Merge("", parts, scratch);
  EXPECT_EQ(refused.Status, 2);
  EXPECT_EQ(refused.Out, "");
  EXPECT_TRUE(
      std::regex_search(refused.Err, std::regex("^part3\\.jsonl: written with --count, without its "
                                                "models: merge it with --count")))
      << refused.Err;
}

TEST(BatchMerge, TheShardLineNamesThePartAndTheFilesDigest) {
  TempDir scratch;
  WriteFile(scratch.File("abc.toml"),
            "values = 2\ndesignated = [1]\n[connectives]\n\"~\" = [\"?\", 0]\n");
  const test_support::ChildOutcome shard =
      RunBatch(Words("search abc.toml --json --shard 2/3"), scratch);
  EXPECT_EQ(shard.Status, 0) << shard.Err;
  // sha256sum abc.toml
  EXPECT_EQ(shard.Out.substr(0, shard.Out.find('\n') + 1),
            "{\"shard\":{\"index\":2,\"count\":3,\"matrix_sha256\":"
            "\"b92dca9213739eb9a327e4f03d69a541f191b722b0cc8c64975be67c769b2e7d\"}}\n");

  // The same bytes on standard input, read once for the search and the digest.
  test_support::ChildOptions piped;
  piped.Input = ReadFile(scratch.File("abc.toml"));
  piped.WorkingDirectory = scratch.String();
  const test_support::ChildOutcome from_input =
      RunBatch(Words("search - --json --shard 2/3"), piped);
  EXPECT_EQ(from_input.Status, 0) << from_input.Err;
  EXPECT_EQ(from_input.Out.substr(0, from_input.Out.find('\n')),
            shard.Out.substr(0, shard.Out.find('\n')));

  for (const std::string bad : {"0/3", "4/3", "3", "1/0", "a/b", "1/65537"}) {
    const test_support::ChildOutcome run =
        RunBatch(Words("search abc.toml --json --shard " + bad), scratch);
    EXPECT_EQ(run.Status, 2) << bad;
    EXPECT_NE(run.Err.find("is not I/N"), std::string::npos) << run.Err;
  }
  const test_support::ChildOutcome text = RunBatch(Words("search abc.toml --shard 1/2"), scratch);
  EXPECT_EQ(text.Status, 2);
  EXPECT_NE(text.Err.find("--shard needs --json"), std::string::npos) << text.Err;
}

// Shards given to merge, and what it must say.
struct BadShards {
  std::string Name;
  std::vector<std::string> Files;  // given to merge
  std::string Message;             // a regular expression
};

TEST(BatchMerge, MergeRefusesShardsThatAreNotOneWholeSearch) {
  TempDir scratch;
  WriteFile(scratch.File("four.toml"), std::string(kFourValues));
  WriteFile(scratch.File("other.toml"), std::string(kFourValues) + "# another file\n");
  for (int index = 1; index <= 3; ++index) {
    const std::string i = std::to_string(index);
    ASSERT_EQ(RunBatch(Words("search four.toml --json --jobs 1 --shard " + i + "/3"), scratch,
                       scratch.File("p" + i + ".jsonl"))
                  .Status,
              0);
  }
  ASSERT_EQ(RunBatch(Words("search other.toml --json --jobs 1 --shard 3/3"), scratch,
                     scratch.File("other3.jsonl"))
                .Status,
            0);
  ASSERT_EQ(RunBatch(Words("search four.toml --json --jobs 1 --shard 3/4"), scratch,
                     scratch.File("four3of4.jsonl"))
                .Status,
            0);
  // The shard line, the header, then the models from the third line on.
  const std::string good = ReadFile(scratch.File("p2.jsonl"));
  const size_t header = good.find('\n') + 1;
  const size_t first = good.find('\n', header) + 1;
  const size_t second = good.find('\n', first) + 1;
  const std::string model = good.substr(first, second - first);
  const std::string head = good.substr(0, first);
  const std::string summary = good.substr(good.rfind("{\"summary\""));

  const std::vector<std::pair<std::string, std::string>> spoiled = {
      {"truncated.jsonl", good.substr(0, good.rfind("{\"summary\""))},
      {"cut.jsonl", good.substr(0, first + 20)},
      {"empty.jsonl", ""},
      {"noshard.jsonl", good.substr(header)},
      {"noheader.jsonl", good.substr(0, header) + good.substr(first)},
      {"otherheader.jsonl", std::regex_replace(good, std::regex(R"("reading":"standard")"),
                                               R"("reading":"first-connective")")},
      {"spaced.jsonl", head + " " + good.substr(first)},
      {"garbage.jsonl", good.substr(0, second) + "{\"model\":2,\n" + good.substr(second)},
      {"renumbered.jsonl", head + model + good.substr(first)},
      {"miscounted.jsonl",
       good.substr(0, good.rfind("{\"summary\"")) +
           std::regex_replace(summary, std::regex("\"models\":[0-9]+"), "\"models\":999999")},
      {"after.jsonl", good + model},
      {"badvalue.jsonl",
       head + std::regex_replace(model, std::regex("\\[\\[3,"), "[[7,") + good.substr(second)},
      // Lines that only the matrix file tells from the search's: a fixed entry changed, a
      // verdict turned.
      {"fixed.jsonl", head + std::regex_replace(model, std::regex(R"("&":\[\[0,)"), R"("&":[[1,)") +
                          good.substr(second)},
      {"verdict.jsonl",
       head + std::regex_replace(model, std::regex("\"valid\":false"), "\"valid\":true") +
           good.substr(second)},
  };
  for (const auto& [name, bytes] : spoiled) {
    WriteFile(scratch.File(name), bytes);
  }

  const std::vector<BadShards> cases = {
      {"a missing shard", {"p1.jsonl", "p3.jsonl"}, "shard 2 of 3 is missing"},
      {"a repeated shard",
       {"p1.jsonl", "p2.jsonl", "p2.jsonl", "p3.jsonl"},
       "^p2\\.jsonl: shard 2 of 3 again"},
      {"another file",
       {"p1.jsonl", "p2.jsonl", "other3.jsonl"},
       "^other3\\.jsonl: a shard of another matrix file than p1\\.jsonl"},
      {"another count",
       {"p1.jsonl", "p2.jsonl", "four3of4.jsonl"},
       "^four3of4\\.jsonl: one of 4 shards, but p1\\.jsonl is one of 3"},
      {"no summary",
       {"p1.jsonl", "truncated.jsonl", "p3.jsonl"},
       "^truncated\\.jsonl(:[0-9]+)?: truncated: no summary line"},
      {"a cut line", {"p1.jsonl", "cut.jsonl", "p3.jsonl"}, "^cut\\.jsonl:3: truncated"},
      {"no header line", {"noheader.jsonl"}, "^noheader\\.jsonl:2: not the header line"},
      {"another header",
       {"p1.jsonl", "otherheader.jsonl", "p3.jsonl"},
       "^otherheader\\.jsonl:2: the header differs from that of p1\\.jsonl"},
      {"an empty file", {"empty.jsonl"}, "^empty\\.jsonl: empty: no shard line"},
      {"no shard line", {"noshard.jsonl"}, "^noshard\\.jsonl:1: not the shard line"},
      {"a line search does not write",
       {"p1.jsonl", "spaced.jsonl", "p3.jsonl"},
       "^spaced\\.jsonl:3: not a model line"},
      {"a line that is not JSON",
       {"p1.jsonl", "garbage.jsonl", "p3.jsonl"},
       "^garbage\\.jsonl:4: not a model line"},
      {"numbers out of turn",
       {"p1.jsonl", "renumbered.jsonl", "p3.jsonl"},
       "^renumbered\\.jsonl:4: the model numbers"},
      {"a summary that miscounts",
       {"p1.jsonl", "miscounted.jsonl", "p3.jsonl"},
       "^miscounted\\.jsonl:[0-9]+: the summary counts 999999 models"},
      {"a line after the summary",
       {"p1.jsonl", "after.jsonl", "p3.jsonl"},
       "^after\\.jsonl:[0-9]+: a line after the summary"},
      {"a value outside the matrix",
       {"p1.jsonl", "badvalue.jsonl", "p3.jsonl"},
       "^badvalue\\.jsonl:3: not a model line .*tables"},
      {"a fixed entry changed",
       {"--matrix", "four.toml", "p1.jsonl", "fixed.jsonl", "p3.jsonl"},
       "^fixed\\.jsonl:3: not the line search writes for this model of four\\.toml"},
      {"a verdict turned",
       {"--text", "--matrix", "four.toml", "p1.jsonl", "verdict.jsonl", "p3.jsonl"},
       "^verdict\\.jsonl:3: not the line search writes"},
      {"the text without the matrix file",
       {"--text", "p1.jsonl", "p2.jsonl", "p3.jsonl"},
       "--text needs --matrix FILE"},
      {"another matrix file",
       {"--text", "--matrix", "other.toml", "p1.jsonl", "p2.jsonl", "p3.jsonl"},
       "^other\\.toml: not the matrix file of the shards: its sha256 is [0-9a-f]{64}, the "
       "shards' matrix_sha256 is [0-9a-f]{64}"},
      {"a matrix file that is not there",
       {"--text", "--matrix", "gone.toml", "p1.jsonl", "p2.jsonl", "p3.jsonl"},
       "^gone\\.toml: cannot open: "},
      {"a file that is not there",
       {"p1.jsonl", "gone.jsonl", "p3.jsonl"},
       "^gone\\.jsonl: cannot open: "},
  };
  for (const BadShards& bad : cases) {
    std::vector<std::string> arguments = {"merge"};
    arguments.insert(arguments.end(), bad.Files.begin(), bad.Files.end());
    const test_support::ChildOutcome run = RunBatch(arguments, scratch);
    EXPECT_EQ(run.Status, 2) << bad.Name;
    EXPECT_EQ(run.Out, "") << bad.Name;
    EXPECT_TRUE(std::regex_search(run.Err, std::regex(bad.Message))) << bad.Name << ": " << run.Err;
  }
}

}  // namespace
}  // namespace tavrion
