// tavrion-batch search MATRIX [--json] [--max-models N] [--max-seconds S] [--up-to-isomorphism]:
// the models of a matrix file whose tables leave entries open ("?" or a list of values), in
// the order of the search, each with its completed entries and the verdicts of the formulas
// that are only reported (a failing one with its witness, as check writes it).
//
// Exit status: 0 when the search ran, whatever it found; 2 for a usage error or a bad MATRIX
// file (told as check tells it); 1 when the output could not be written.
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "BatchHelp.h"
#include "BatchSubcommand.h"
#include "BatchText.h"
#include "FormatOptions.h"
#include "Matrix.h"
#include "MatrixFile.h"
#include "MatrixSearch.h"
#include "ModelWriter.h"
#include "OutputFormat.h"
#include "Platform.h"
#include "SearchLines.h"
#include "Sha256.h"

namespace tavrion {

namespace {

struct SearchCommand {
  std::string Path;
  bool Json = false;
  batch::FormatOptions Formats;
  batch::OutputFormat Format = batch::OutputFormat::Text;
  bool Tables = false;
  uint64_t MaxModels = 0;
  double MaxSeconds = 0;
  bool UpToIsomorphism = false;
  bool Quiet = false;  // no header line, no progress
  bool Count = false;
  unsigned Jobs = 0;
  std::string Shard;  // "I/N"
  bool ShowParse = false;
  std::string OutputPath;
  CLI::Option* OutputOption = nullptr;
  CLI::Option* MaxModelsOption = nullptr;
  CLI::Option* JobsOption = nullptr;
  CLI::Option* ShardOption = nullptr;
  CLI::Option* MaxSecondsOption = nullptr;
};

std::string Seconds(double seconds) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.3f", seconds);
  return text.data();
}

constexpr unsigned kMaxJobs = 1024;

// An estimate of the time left, from the share of the space decided in the time taken.
std::string TimeLeft(const SearchProgress& progress) {
  if (progress.Fraction <= 0) {
    return "time left unknown";
  }
  const double left = progress.Seconds * (1 - progress.Fraction) / progress.Fraction;
  constexpr double kMinute = 60;
  constexpr double kHour = 60 * kMinute;
  constexpr double kDay = 24 * kHour;
  constexpr double kCentury = 36525 * kDay;
  const auto whole = [](double value) { return std::to_string(static_cast<uint64_t>(value)); };
  std::string text;
  if (left < kMinute) {
    text = whole(left) + " s";
  } else if (left < kHour) {
    text = whole(left / kMinute) + " min " + whole(std::fmod(left, kMinute)) + " s";
  } else if (left < 2 * kDay) {
    text = whole(left / kHour) + " h " + whole(std::fmod(left, kHour) / kMinute) + " min";
  } else if (left < kCentury) {
    text = whole(left / kDay) + " days";
  } else {
    return "more than a century left";
  }
  return "about " + text + " left";
}

// The search's progress line: the share of the search space decided (finished subtrees by
// their weight), the time left at that pace, the models so far.
std::string ProgressText(const SearchProgress& progress) {
  std::array<char, 32> percent{};
  std::snprintf(percent.data(), percent.size(), "%.2f%%", progress.Fraction * 100);
  return "search: " + std::string(percent.data()) + " of the space decided, " + TimeLeft(progress) +
         ", " + Counted(progress.Models, "model") + " so far, " +
         Counted(progress.Examined, "matrix", "matrices") + " examined, " +
         Seconds(progress.Seconds) + " s";
}

// The limits' checks for CLI11: an empty text when the value is good, else what is wrong.

// "I/N" with 1 <= I <= N <= kMostShards, or nullopt.
std::optional<SearchShard> ParseShard(const std::string& text) {
  const size_t slash = text.find('/');
  const auto number = [](const std::string& digits) -> std::optional<uint32_t> {
    if (digits.empty() || digits.size() > 7 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    return static_cast<uint32_t>(std::stoul(digits));
  };
  if (slash == std::string::npos) {
    return std::nullopt;
  }
  const std::optional<uint32_t> index = number(text.substr(0, slash));
  const std::optional<uint32_t> count = number(text.substr(slash + 1));
  if (!index || !count || *index < 1 || *index > *count || *count > kMostShards) {
    return std::nullopt;
  }
  return SearchShard{*index, *count};
}

std::string ShardCheck(const std::string& text) {
  if (!ParseShard(text)) {
    return "'" + Printable(text) +
           "' is not I/N with 1 <= I <= N <= " + std::to_string(kMostShards);
  }
  return {};
}

// The format the options ask for, or a message on what does not go together.
std::string FormatConflict(SearchCommand& command) {
  command.Format = *batch::FindOutputFormat(command.Formats.Name);
  if (command.Json && command.Format != batch::OutputFormat::Text &&
      command.Format != batch::OutputFormat::Json) {
    return "--json and --format " + command.Formats.Name + " ask for different formats";
  }
  if (command.Json) {
    command.Format = batch::OutputFormat::Json;
  }
  command.Json = command.Format == batch::OutputFormat::Json;
  if (command.Formats.Standalone && command.Format != batch::OutputFormat::Latex) {
    return "--standalone goes with --format latex";
  }
  if (command.Tables && command.Format != batch::OutputFormat::Text) {
    return "--tables goes with --format text";
  }
  return {};
}

// The options of the outputs.
batch::ModelWriterOptions WriterOptions(const SearchCommand& command) {
  batch::ModelWriterOptions options;
  options.Format = command.Format;
  options.Formats = command.Formats;
  options.Tables = command.Tables;
  options.Quiet = command.Quiet;
  options.ShowParse = command.ShowParse;
  options.UpToIsomorphism = command.UpToIsomorphism;
  return options;
}

// How the search ended, for the summary's text: the limit as it was given, or the signal.
std::string HowEnded(const SearchCommand& command, SearchEnd end) {
  std::string detail;
  if (end == SearchEnd::ModelLimit) {
    detail = std::to_string(command.MaxModels);
  } else if (end == SearchEnd::TimeLimit) {
    detail = Printable(command.MaxSecondsOption->as<std::string>());
  } else if (end == SearchEnd::Interrupted) {
    detail = batch::SignalName(platform::PendingInterrupt());
  }
  return batch::EndText(end, detail);
}

int RunSearch(SearchCommand& command) {
  if (!batch::CheckOutputOption(command.OutputPath, command.OutputOption, "search")) {
    return kExitUsage;
  }
  if (const std::string conflict = FormatConflict(command); !conflict.empty()) {
    return batch::UsageError(conflict, "search");
  }
  std::optional<LadrInterpretation> interpretation;
  MatrixReadOptions read_options = SearchReadOptions();
  if (!batch::ReadTablesFrom(command.Formats, interpretation, read_options)) {
    return kExitUsage;
  }
  batch::SetActivity("reading " + command.Path);
  // A shard's first line names the file by the digest of the bytes read.
  std::string bytes;
  const MatrixRead read = ReadMatrixFile(command.Path, read_options,
                                         command.ShardOption->count() > 0 ? &bytes : nullptr);
  if (!read.Ok()) {
    batch::TellInputError(read.Error);
    return kExitUsage;
  }
  const Matrix& matrix = *read.Value;
  if (const std::optional<DemandedOverflow> over = FirstOverDemandedSize(matrix)) {
    const uint64_t size = over->Size;
    const bool rule = over->Formula >= matrix.Formulas.size();
    const FilePosition at = rule ? matrix.Rules[over->Formula - matrix.Formulas.size()].Position
                                 : matrix.Formulas[over->Formula].Position;
    std::fprintf(stderr,
                 "%s:%u:%u: the %s up to this one are too large to search: their truth tables "
                 "come to %llu rows times (connectives + 1), more than the limit of %llu\n",
                 command.Path.c_str(), at.Line, at.Column,
                 rule ? "formulas with a 'require' and the rules" : "formulas with a 'require'",
                 static_cast<unsigned long long>(size),
                 static_cast<unsigned long long>(kMaxDemandedSize));
    return kExitUsage;
  }

  SearchOptions options;
  if (command.ShardOption->count() > 0) {
    if (!command.Json) {
      std::fprintf(stderr, "tavrion-batch: --shard needs --json (merge reads JSON)\n");
      return kExitUsage;
    }
    options.Shard = ParseShard(command.Shard);
  }
  const MatrixSearch search(matrix);
  batch::Output out(command.OutputPath);
  if (options.Shard) {
    out.Write(ShardLine(ShardHeader{options.Shard->Index, options.Shard->Count, Sha256Hex(bytes)}));
  }
  batch::ModelWriter writer(WriterOptions(command), matrix, search.Open(), out);
  writer.Head(command.Path);

  if (command.MaxModelsOption->count() > 0) {
    options.MaxModels = command.MaxModels;
  }
  if (command.MaxSecondsOption->count() > 0) {
    options.MaxSeconds = command.MaxSeconds;
  }
  options.UpToIsomorphism = command.UpToIsomorphism;
  options.Jobs = command.JobsOption->count() > 0 ? command.Jobs : platform::AvailableProcessors();
  options.Interrupted = [] { return platform::PendingInterrupt() != 0; };
  batch::ProgressLine progress;
  if (!command.Quiet && progress.OnTerminal()) {
    options.Progress = [&](const SearchProgress& p) { progress.Show(ProgressText(p)); };
  }
  batch::SetActivity("searching the completions of " + command.Path);
  ModelSink sink;
  if (!command.Count) {
    sink = [&](const SearchModel& model) {
      progress.Clear();
      return writer.Model(model);
    };
  }
  const SearchSummary summary = search.Run(options, sink);
  progress.Clear();
  writer.Summary(summary, HowEnded(command, summary.End));
  if (const int status = out.Close(); status != kExitOk) {
    return status;
  }
  if (summary.End == SearchEnd::Interrupted) {
    return 128 + platform::PendingInterrupt();
  }
  return kExitOk;
}

}  // namespace

BatchSubcommand AddSearchSubcommand(CLI::App& app, const SubcommandInfo& info) {
  auto command = std::make_shared<SearchCommand>();
  BatchSubcommand subcommand;
  subcommand.App = AddSubcommandApp(app, info);
  subcommand.App->add_option("MATRIX", command->Path, "the matrix file (TOML)")->required();
  subcommand.App->add_flag("--json", command->Json,
                           "print one JSON object per model and a summary, one a line "
                           "(--format json)");
  batch::AddFormatOptions(*subcommand.App, command->Formats);
  subcommand.App->add_flag("--tables", command->Tables,
                           "print each model's connectives as grids after its verdicts");
  command->MaxModelsOption =
      subcommand.App->add_option("--max-models", command->MaxModels, "stop after N models")
          ->type_name("N")
          ->transform(CLI::Validator(batch::WholeNumberProblem, ""));
  command->MaxSecondsOption =
      subcommand.App->add_option("--max-seconds", command->MaxSeconds, "stop after S seconds")
          ->type_name("S")
          ->check(CLI::Validator(batch::SecondsProblem, ""));
  subcommand.App->add_flag("-q,--quiet", command->Quiet, "print no header line and no progress");
  subcommand.App->add_flag("--show-parse", command->ShowParse,
                           "also print each formula fully parenthesised as it was read (text)");
  command->OutputOption = batch::AddOutputOption(*subcommand.App, command->OutputPath);
  subcommand.App->add_flag("--up-to-isomorphism", command->UpToIsomorphism,
                           "report only the first model of each class under permutations of "
                           "the truth values that keep the designated set and the file's "
                           "fixed entries");
  command->JobsOption =
      subcommand.App
          ->add_option("--jobs", command->Jobs,
                       "search on N threads (default: every processor available); the output "
                       "is the same for every N")
          ->type_name("N")
          ->check(CLI::Range(1U, kMaxJobs));
  subcommand.App->add_flag("--count", command->Count,
                           "print no models, only the summary with their number");
  command->ShardOption =
      subcommand.App
          ->add_option("--shard", command->Shard,
                       "search only the I-th of N disjoint parts (with --json); 'tavrion-batch "
                       "merge' joins the N outputs")
          ->type_name("I/N")
          ->check(CLI::Validator(ShardCheck, ""));
  subcommand.Run = [command] { return RunSearch(*command); };
  return subcommand;
}

}  // namespace tavrion
