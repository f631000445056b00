// tavrion-batch merge SHARD.jsonl... [--text --matrix FILE] [--count] [--up-to-isomorphism]:
// the outputs of search --json --shard I/N for every I from 1 to N, read back and written as
// one search over the whole matrix writes it: the models in search order, numbered from 1, and
// a summary with the models and matrices examined summed, complete only if every shard is, and
// the seconds summed. When shards stopped at --max-models K, the first K models.
//
// The JSON form is the shards' own lines. The text form names the open entries and counts the
// completions, which the shards do not record: it takes the matrix file (--matrix, the file the
// shards name by their digest) and writes each model through the writer search writes with.
// With the matrix file every model line is checked to be the one search writes for it.
//
// Every shard is read through once to check it before anything is written, then again to merge
// them, one model of each at a time, so memory does not grow with the shards.
//
// Exit status: 0 when merged; 2 for a usage error or a shard that is missing, repeated, of
// another matrix file or count, truncated or holding a line that search does not write (told
// with the file's name), or a --matrix file that is not the shards'; 1 when the output could
// not be written; 128 + the signal when interrupted (the output ends on a whole line).
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "BatchHelp.h"
#include "BatchSubcommand.h"
#include "BatchText.h"
#include "Matrix.h"
#include "MatrixFile.h"
#include "MatrixSearch.h"
#include "ModelWriter.h"
#include "Platform.h"
#include "SearchLines.h"
#include "Sha256.h"
#include "ShardReader.h"

namespace tavrion {

namespace {

struct MergeCommand {
  std::vector<std::string> Paths;
  std::string OutputPath;
  std::string MatrixPath;
  bool Text = false;
  bool Count = false;
  bool Quiet = false;
  bool UpToIsomorphism = false;
  CLI::Option* OutputOption = nullptr;
  CLI::Option* MatrixOption = nullptr;
};

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// A shard file open for reading, with its reader.
struct OpenShard {
  File Handle{nullptr, &std::fclose};
  std::unique_ptr<ShardReader> Reader;
};

// Opens a shard and reads its shard line; false with the message printed.
bool Open(const std::string& path, OpenShard& shard) {
  shard.Handle = File(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!shard.Handle) {
    std::fprintf(stderr, "%s: cannot open: %s\n", Printable(path).c_str(), std::strerror(errno));
    return false;
  }
  std::FILE* file = shard.Handle.get();
  shard.Reader = std::make_unique<ShardReader>(
      Printable(path), [file](char* to, size_t size, std::string& error) -> long {
        const size_t got = std::fread(to, 1, size, file);
        if (got == 0 && std::ferror(file) != 0) {
          error = std::strerror(errno);
          return -1;
        }
        return static_cast<long>(got);
      });
  if (!shard.Reader->Start()) {
    std::fprintf(stderr, "%s\n", shard.Reader->Error().c_str());
    return false;
  }
  return true;
}

// The matrix file of --matrix, read as search reads it and checked against the shards' digest,
// with its search's open entries.
struct MatrixOfShards {
  std::string Path;
  MatrixRead Read;
  std::string Digest;
  std::unique_ptr<MatrixSearch> Search;  // for its open entries; empty without --matrix
};

bool ReadMatrix(const std::string& path, MatrixOfShards& matrix) {
  std::string bytes;
  matrix.Path = path;
  matrix.Read = ReadMatrixFile(path, SearchReadOptions(), &bytes);
  if (!matrix.Read.Ok()) {
    batch::TellInputError(matrix.Read.Error);
    return false;
  }
  matrix.Digest = Sha256Hex(bytes);
  if (FirstOverDemandedSize(*matrix.Read.Value)) {  // search refuses it: no shard is of it
    std::fprintf(stderr, "%s: too large to search, so not the matrix file of any shard\n",
                 Printable(path).c_str());
    return false;
  }
  return true;
}

// Whether the shard is one of the matrix file's; false with the message printed.
bool IsOfMatrix(const ShardHeader& shard, MatrixOfShards& matrix) {
  if (shard.MatrixSha256 != matrix.Digest) {
    std::fprintf(stderr,
                 "%s: not the matrix file of the shards: its sha256 is %s, the shards' "
                 "matrix_sha256 is %s\n",
                 Printable(matrix.Path).c_str(), matrix.Digest.c_str(), shard.MatrixSha256.c_str());
    return false;
  }
  if (!matrix.Search) {
    matrix.Search = std::make_unique<MatrixSearch>(*matrix.Read.Value);
  }
  return true;
}

// A model of a shard's line, its tables laid out as the writer takes them.
class LineModel {
 public:
  LineModel(const Matrix& matrix, std::span<const OpenEntry> open)
      : matrix_(matrix), open_(open), tables_(matrix.Connectives()) {}

  // The model whose tables, by connective number, `key` holds one after the other; false when
  // they are no completion of the matrix's tables.
  bool Read(const std::vector<uint8_t>& key, uint64_t number) {
    size_t at = 0;
    model_.Tables.Values = matrix_.Values;
    model_.Tables.Tables.resize(matrix_.Connectives());
    for (size_t c = 0; c < matrix_.Connectives(); ++c) {
      const std::vector<ValueSet>& entries = matrix_.Entries[c];
      if (entries.size() > key.size() - at) {
        return false;
      }
      tables_[c].assign(key.begin() + static_cast<std::ptrdiff_t>(at),
                        key.begin() + static_cast<std::ptrdiff_t>(at + entries.size()));
      at += entries.size();
      for (size_t i = 0; i < entries.size(); ++i) {
        if (tables_[c][i] >= matrix_.Values || !Contains(entries[i], tables_[c][i])) {
          return false;
        }
      }
      model_.Tables.Tables[c] = tables_[c];
    }
    open_values_.clear();
    for (const OpenEntry& entry : open_) {
      open_values_.push_back(tables_[entry.Table][entry.Index]);
    }
    model_.Number = number;
    model_.Open = open_values_;
    return at == key.size();
  }

  const SearchModel& Model() const { return model_; }

 private:
  const Matrix& matrix_;
  std::span<const OpenEntry> open_;
  std::vector<std::vector<TruthValue>> tables_;
  std::vector<TruthValue> open_values_;
  SearchModel model_;
};

// The check of each model line against the one search writes for its model of the matrix file.
class ModelCheck {
 public:
  explicit ModelCheck(const MatrixOfShards& matrix)
      : path_(matrix.Path),
        model_(*matrix.Read.Value, matrix.Search->Open()),
        writer_(JsonForm(), *matrix.Read.Value, matrix.Search->Open(), unused_) {}

  // False with the message printed when the line is not search's.
  bool Matches(const ShardReader& reader, const std::string& path) {
    const std::string_view line = reader.Line();
    if (model_.Read(reader.Key(), reader.Number())) {
      const std::string& expected = writer_.JsonLine(model_.Model());
      if (expected.size() == line.size() + 1 && expected.compare(0, line.size(), line) == 0) {
        return true;
      }
    }
    std::fprintf(stderr, "%s:%zu: not the line search writes for this model of %s\n",
                 Printable(path).c_str(), reader.LineNumber(), Printable(path_).c_str());
    return false;
  }

 private:
  static batch::ModelWriterOptions JsonForm() {
    batch::ModelWriterOptions options;
    options.Format = batch::OutputFormat::Json;
    return options;
  }

  std::string path_;
  LineModel model_;
  batch::Output unused_;  // the check renders lines, it writes none
  batch::ModelWriter writer_;
};

// What the check of the shards found: the first shard's header, each shard's summary by index,
// and the header line and file of shard 1, which the output writes.
struct Shards {
  ShardHeader First;
  std::vector<ShardSummary> Summaries;
  std::string HeaderLine;
  std::string File;
};

// Why a shard does not go with the first one, or the empty text.
std::string Mismatch(const ShardReader& reader, const ShardReader& first,
                     const std::string& first_path) {
  const ShardHeader& header = reader.Header();
  const std::string name = Printable(first_path);
  if (header.MatrixSha256 != first.Header().MatrixSha256) {
    return ": a shard of another matrix file than " + name + " (matrix_sha256 " +
           header.MatrixSha256 + ", not " + first.Header().MatrixSha256 + ")";
  }
  if (header.Count != first.Header().Count) {
    return ": one of " + std::to_string(header.Count) + " shards, but " + name + " is one of " +
           std::to_string(first.Header().Count);
  }
  if (reader.HeaderWithoutFile() != first.HeaderWithoutFile()) {
    return ":2: the header differs from that of " + name;
  }
  return {};
}

// Reads every shard through: each must be whole, all of one matrix and count, each index once,
// and written with --count only when the merge counts; with the matrix file, each of its file
// and each model line search's.
bool CheckShards(const MergeCommand& command, MatrixOfShards& matrix, Shards& shards) {
  const std::vector<std::string>& paths = command.Paths;
  std::map<uint32_t, std::string> seen;  // index -> path
  OpenShard first;
  for (size_t i = 0; i < paths.size(); ++i) {
    OpenShard shard;
    if (!Open(paths[i], shard)) {
      return false;
    }
    ShardReader& reader = *shard.Reader;
    if (matrix.Read.Ok() && !IsOfMatrix(reader.Header(), matrix)) {
      return false;
    }
    std::optional<ModelCheck> check;
    if (matrix.Search) {
      check.emplace(matrix);
    }
    while (reader.Next()) {
      if (check && !check->Matches(reader, paths[i])) {
        return false;
      }
    }
    const std::string name = Printable(paths[i]);
    if (!reader.Error().empty()) {
      std::fprintf(stderr, "%s\n", reader.Error().c_str());
      return false;
    }
    const ShardHeader& header = reader.Header();
    if (const std::string why = i == 0 ? "" : Mismatch(reader, *first.Reader, paths[0]);
        !why.empty()) {
      std::fprintf(stderr, "%s%s\n", name.c_str(), why.c_str());
      return false;
    }
    if (reader.Counted() && !command.Count) {
      std::fprintf(stderr, "%s: written with --count, without its models: merge it with --count\n",
                   name.c_str());
      return false;
    }
    if (header.Index == 1) {
      shards.HeaderLine = reader.HeaderLine();
      shards.File = reader.File();
    }
    if (const auto again = seen.find(header.Index); again != seen.end()) {
      std::fprintf(stderr, "%s: shard %u of %u again (%s is shard %u too)\n", name.c_str(),
                   header.Index, header.Count, Printable(again->second).c_str(), header.Index);
      return false;
    }
    seen.emplace(header.Index, paths[i]);
    shards.Summaries.resize(header.Count);
    shards.Summaries[header.Index - 1] = reader.Summary();
    if (i == 0) {
      shards.First = header;
      first = std::move(shard);
    }
  }
  for (uint32_t index = 1; index <= shards.First.Count; ++index) {
    if (seen.count(index) == 0) {
      std::fprintf(stderr, "tavrion-batch merge: shard %u of %u is missing (%s is shard %u)\n",
                   index, shards.First.Count, Printable(paths[0]).c_str(), shards.First.Index);
      return false;
    }
  }
  return true;
}

// The model line with its number replaced, with its end of line, into `to`.
void Renumber(std::string_view line, uint64_t number, std::string& to) {
  constexpr size_t kDigits = 24;
  std::array<char, kDigits> digits{};
  char* end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  to.assign("{\"model\":");
  to.append(digits.data(), static_cast<size_t>(end - digits.data()));
  to.append(line.substr(line.find(',')));
  to += '\n';
}

SearchEnd EndOf(const ShardSummary& summary) {
  for (const SearchEnd end : {SearchEnd::Complete, SearchEnd::ModelLimit, SearchEnd::TimeLimit,
                              SearchEnd::Interrupted, SearchEnd::Stopped}) {
    if (summary.End == EndName(end)) {
      return end;
    }
  }
  return SearchEnd::Stopped;
}

// Where the merged models go: the shards' lines as they are, or, with the matrix file, each
// model checked against the line search writes for it and written in the form asked for.
class MergedOutput {
 public:
  MergedOutput(const MergeCommand& command, const MatrixOfShards& matrix, batch::Output& out)
      : command_(command), out_(out) {
    if (command.Text) {
      batch::ModelWriterOptions options;
      options.Quiet = command.Quiet;
      options.UpToIsomorphism = command.UpToIsomorphism;
      writer_.emplace(options, *matrix.Read.Value, matrix.Search->Open(), out);
      model_.emplace(*matrix.Read.Value, matrix.Search->Open());
    }
  }

  void Head(const Shards& shards) {
    if (command_.Text) {
      writer_->Head(shards.File);
    } else {
      out_.Write(shards.HeaderLine + "\n");
    }
  }

  // Writes the reader's model as model `number`.
  void Model(const ShardReader& reader, uint64_t number) {
    if (command_.Text && model_->Read(reader.Key(), number)) {  // checked before
      writer_->Model(model_->Model());
    } else if (!command_.Text) {
      Renumber(reader.Line(), number, line_);
      out_.Write(line_);
    }
  }

  void Summary(const SearchSummary& summary, const std::string& how) {
    if (command_.Text) {
      writer_->Summary(summary, how);
    } else {
      out_.Write(SummaryLine(summary));
    }
  }

 private:
  const MergeCommand& command_;
  batch::Output& out_;
  std::optional<batch::ModelWriter> writer_;
  std::optional<LineModel> model_;
  std::string line_;  // the JSON line last written
};

// Writes the models of all shards in search order, at most `limit`; false with the message
// printed when two shards hold the same model or out of order.
bool MergeModels(const std::vector<std::string>& paths, std::optional<uint64_t> limit,
                 MergedOutput& out, batch::Output& output, uint64_t& models) {
  std::vector<OpenShard> shards(paths.size());
  const auto later = [&shards](size_t a, size_t b) {
    return shards[b].Reader->Key() < shards[a].Reader->Key();
  };
  std::priority_queue<size_t, std::vector<size_t>, decltype(later)> next(later);
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!Open(paths[i], shards[i])) {
      return false;
    }
    if (shards[i].Reader->Next()) {
      next.push(i);
    }
  }
  std::vector<uint8_t> last;
  while (!next.empty() && !output.Stopped() && (!limit || models < *limit)) {
    const size_t i = next.top();
    next.pop();
    ShardReader& reader = *shards[i].Reader;
    if (models > 0 && reader.Key() <= last) {
      std::fprintf(stderr,
                   "%s:%zu: this model comes before one already merged from another shard\n",
                   Printable(paths[i]).c_str(), reader.LineNumber());
      return false;
    }
    last = reader.Key();
    out.Model(reader, ++models);
    if (reader.Next()) {
      next.push(i);
    }
  }
  return true;
}

// The merged summary but its models: matrices examined and seconds summed, the end that of the
// first shard that did not complete (by index); `stopped` is that shard's index.
SearchSummary Summed(const std::vector<ShardSummary>& summaries, uint32_t& stopped) {
  SearchSummary summary;
  summary.End = SearchEnd::Complete;
  for (size_t i = 0; i < summaries.size(); ++i) {
    summary.Examined += summaries[i].Examined;
    summary.Seconds += summaries[i].Seconds;
    if (summary.End == SearchEnd::Complete) {
      summary.End = EndOf(summaries[i]);
      stopped = static_cast<uint32_t>(i + 1);
    }
  }
  return summary;
}

// The first K models of the whole search are among the first K of every shard that stopped at
// --max-models K: the least such K, if any shard did.
std::optional<uint64_t> ModelLimit(const std::vector<ShardSummary>& summaries) {
  std::optional<uint64_t> limit;
  for (const ShardSummary& summary : summaries) {
    if (EndOf(summary) == SearchEnd::ModelLimit) {
      limit = std::min(limit.value_or(summary.Models), summary.Models);
    }
  }
  return limit;
}

// How the merged search ended, for the text: a shard's limit of models, or which shard was
// stopped by its time limit or an interrupt (the shards do not record the seconds or the
// signal).
std::string HowEnded(SearchEnd end, std::optional<uint64_t> limit, uint32_t stopped,
                     uint32_t count) {
  if (end == SearchEnd::ModelLimit && limit) {
    return batch::EndText(end, std::to_string(*limit));
  }
  const std::string shard = "shard " + std::to_string(stopped) + " of " + std::to_string(count);
  return batch::EndText(end, end == SearchEnd::Interrupted ? shard : "in " + shard);
}

bool CheckOptions(const MergeCommand& command) {
  if (!batch::CheckOutputOption(command.OutputPath, command.OutputOption, "merge")) {
    return false;
  }
  if (command.Text && command.MatrixOption->count() == 0) {
    batch::UsageError(
        "--text needs --matrix FILE, the matrix file the shards searched: the text names its "
        "open entries and counts its completions, which the shards do not record",
        "merge");
    return false;
  }
  return true;
}

int RunMerge(const MergeCommand& command) {
  if (!CheckOptions(command)) {
    return kExitUsage;
  }
  MatrixOfShards matrix;
  if (command.MatrixOption->count() > 0 && !ReadMatrix(command.MatrixPath, matrix)) {
    return kExitUsage;
  }
  Shards shards;
  if (!CheckShards(command, matrix, shards)) {
    return kExitUsage;
  }
  batch::Output out(command.OutputPath);
  MergedOutput merged(command, matrix, out);
  merged.Head(shards);
  uint32_t stopped = 0;
  SearchSummary summary = Summed(shards.Summaries, stopped);
  const std::optional<uint64_t> limit = ModelLimit(shards.Summaries);
  if (command.Count) {
    for (const ShardSummary& shard : shards.Summaries) {
      summary.Models += shard.Models;
    }
    summary.Models = std::min(summary.Models, limit.value_or(summary.Models));
  } else if (!MergeModels(command.Paths, limit, merged, out, summary.Models)) {
    return kExitUsage;
  }
  if (const int signal = platform::PendingInterrupt(); signal != 0) {
    return 128 + signal;  // on a whole line, without the summary of a merge not done
  }
  merged.Summary(summary, HowEnded(summary.End, limit, stopped, shards.First.Count));
  if (!out.Finish()) {
    std::fprintf(stderr, "tavrion-batch: %s\n", out.Message().c_str());
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

BatchSubcommand AddMergeSubcommand(CLI::App& app, const SubcommandInfo& info) {
  auto command = std::make_shared<MergeCommand>();
  BatchSubcommand subcommand;
  subcommand.App = AddSubcommandApp(app, info);
  subcommand.App->add_option("SHARD", command->Paths, "the N shard outputs, in any order")
      ->required();
  subcommand.App->add_flag("--text", command->Text,
                           "write the text form of search instead of its JSON (needs --matrix)");
  command->MatrixOption =
      subcommand.App
          ->add_option("--matrix", command->MatrixPath,
                       "the matrix file the shards searched (checked against their "
                       "matrix_sha256); every model line is checked against it")
          ->type_name("FILE");
  subcommand.App->add_flag("--count", command->Count,
                           "write no models, only the summary with their number (also of "
                           "shards written with --count)");
  subcommand.App->add_flag("--up-to-isomorphism", command->UpToIsomorphism,
                           "the shards searched up to isomorphism: the text's summary counts "
                           "classes");
  subcommand.App->add_flag("-q,--quiet", command->Quiet, "write no first line (text)");
  command->OutputOption = batch::AddOutputOption(*subcommand.App, command->OutputPath);
  subcommand.Run = [command] { return RunMerge(*command); };
  return subcommand;
}

}  // namespace tavrion
