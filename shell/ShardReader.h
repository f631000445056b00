// Reading back what `tavrion-batch search --json --shard I/N` wrote, line by line, for merge:
// the shard line first, then the header, the models and the summary, each line exactly as
// search writes it (anything else is refused with the line's number).
//
//   tavrion::ShardReader reader("part1.jsonl", [&](char* to, size_t size, std::string& error) {
//     ...  // the bytes read, 0 at the end, -1 with the reason in error
//   });
//   if (!reader.Start()) { reader.Error(); }          // "part1.jsonl:1: ..."
//   while (reader.Next()) { reader.Key(); reader.Line(); }
//   if (!reader.Error().empty()) { ... }              // a bad line, or no summary at the end
//   reader.Summary().Models;                       // also of a shard written with --count
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelLineScanner.h"

namespace tavrion {

// The first line: {"shard":{"index":I,"count":N,"matrix_sha256":"..."}}.
struct ShardHeader {
  uint32_t Index = 0;
  uint32_t Count = 0;
  std::string MatrixSha256;  // 64 lower-case hexadecimal digits
};

// The last line: {"summary":{"models":K,"complete":...,"examined":E,"seconds":T,"end":...}}.
struct ShardSummary {
  uint64_t Models = 0;
  bool Complete = false;
  std::string End;
  uint64_t Examined = 0;
  double Seconds = 0;
};

// The longest line a shard may hold.
inline constexpr size_t kMaxShardLine = size_t{32} << 20U;

class ShardReader {
 public:
  // Fills `to` with up to `size` bytes and returns how many, 0 at the end; -1 with the reason
  // in `error` when reading failed.
  using Source = std::function<long(char* to, size_t size, std::string& error)>;

  ShardReader(std::string name, Source source);

  // Reads the shard line and the header; false (and an error) when they are not.
  bool Start();
  const ShardHeader& Header() const { return header_; }
  // The header line as search wrote it, and the same without the file's name as given on the
  // command line (which may differ between machines): shards of one search agree on that.
  const std::string& HeaderLine() const { return header_line_; }
  const std::string& HeaderWithoutFile() const { return header_without_file_; }
  // The header's file: the matrix file as search was given it.
  const std::string& File() const { return file_; }

  // Reads the next model; false at the summary (Error() empty) or on an error.
  bool Next();
  // The model's tables in the order of the search: the entries of "->", "~", "&" and "v", each
  // row by row. Models of one matrix are in search order exactly when these are ascending.
  const std::vector<uint8_t>& Key() const { return key_; }
  // The model's line, without its end of line, valid until the next call of Next().
  std::string_view Line() const { return line_; }
  uint64_t Number() const { return number_; }
  size_t LineNumber() const { return line_number_; }

  const ShardSummary& Summary() const { return summary_; }
  // Whether the shard was written with --count: a summary that counts models, and no model
  // lines.
  bool Counted() const { return finished_ && number_ == 0 && summary_.Models > 0; }
  const std::string& Error() const { return error_; }

 private:
  enum class Got : uint8_t { Line, End, Failed };
  Got ReadLine();
  bool Fail(const std::string& what);
  bool ReadHeader();
  bool ReadModel(std::string_view text);
  bool ReadSummary(std::string_view text);

  std::string name_;
  Source source_;
  std::string buffer_;
  size_t buffer_at_ = 0;  // where the next line begins
  size_t scanned_ = 0;    // how far the buffer has no end of line
  bool source_done_ = false;

  ShardHeader header_;
  std::string header_line_;
  std::string header_without_file_;
  std::string file_;
  ShardSummary summary_;
  std::string_view line_;  // in buffer_
  ModelLineScanner scanner_;
  std::vector<uint8_t> key_;
  std::vector<uint8_t> last_key_;
  uint64_t number_ = 0;
  size_t line_number_ = 0;
  int values_ = 0;  // the number of values the tables have, from the first model
  bool finished_ = false;
  std::string error_;
};

}  // namespace tavrion
