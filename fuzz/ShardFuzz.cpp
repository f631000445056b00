// Fuzzing the reader of search --shard outputs behind tavrion-batch merge.
//
// An input is a shard file, any bytes at all, handed to the reader in chunks of sizes taken
// from the first byte (so that lines cross chunk ends). For every input: the reader ends; a
// refusal is one message that names the file, with a line number inside the text where it
// names one; a shard that is read has a header with 1 <= index <= count and a 64-digit digest,
// models numbered 1, 2, 3, ... with keys strictly ascending and all of one length, each line
// one line of the input, and a summary that counts them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "ShardReader.h"

namespace {

using tavrion::fuzz::Check;

constexpr std::string_view kName = "fuzz.jsonl";

void CheckMessage(std::string_view text, const std::string& error) {
  Check(error.starts_with(std::string(kName)), "a message names the file");
  std::string_view rest = std::string_view(error).substr(kName.size());
  if (rest.starts_with(":") && rest.size() > 1 && rest[1] >= '0' && rest[1] <= '9') {
    rest.remove_prefix(1);
    const size_t digits = rest.find_first_not_of("0123456789");
    Check(digits != std::string_view::npos, "a line number is followed by the message");
    const size_t line = std::stoul(std::string(rest.substr(0, digits)));
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    Check(line >= 1 && line <= lines, "a message's line is in the text");
    rest.remove_prefix(digits);
  }
  Check(rest.starts_with(": ") && rest.size() > 2, "a message says what is wrong");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tavrion::fuzz::ByteReader bytes(data, size);
  const size_t chunk = 1 + bytes.Next() % 97;
  const std::string_view text(reinterpret_cast<const char*>(bytes.Rest()), bytes.RestSize());
  size_t at = 0;
  tavrion::ShardReader reader(std::string(kName), [&](char* to, size_t room, std::string&) {
    const size_t n = std::min({room, chunk, text.size() - at});
    std::memcpy(to, text.data() + at, n);
    at += n;
    return static_cast<long>(n);
  });
  if (!reader.Start()) {
    CheckMessage(text, reader.Error());
    return 0;
  }
  const tavrion::ShardHeader& header = reader.Header();
  Check(header.Index >= 1 && header.Index <= header.Count, "the index is one of the shards");
  Check(header.MatrixSha256.size() == 64, "the digest has 64 digits");
  uint64_t models = 0;
  std::vector<uint8_t> last;
  while (reader.Next()) {
    ++models;
    Check(reader.Number() == models, "models are numbered from 1 without gaps");
    Check(models == 1 || (reader.Key().size() == last.size() && last < reader.Key()),
          "keys ascend strictly, all of one length");
    Check(reader.Line().find('\n') == std::string::npos &&
              text.find(std::string(reader.Line()) + "\n") != std::string_view::npos,
          "a model line is a line of the input");
    last = reader.Key();
  }
  if (!reader.Error().empty()) {
    CheckMessage(text, reader.Error());
    return 0;
  }
  Check(reader.Summary().Models == models, "the summary counts the models");
  return 0;
}
