#include "ShardReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "MatrixSearch.h"

namespace tavrion {

namespace {

using Json = nlohmann::ordered_json;

constexpr size_t kChunk = 65536;
// The shard, header and summary lines are read as JSON trees, whose writing back recurses:
// they are refused nested deeper than search ever nests them (6, in the header's table of a
// connective of three operands).
constexpr size_t kMostDepth = 16;

std::string Dumped(const Json& json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool HasKeys(const Json& object, std::initializer_list<std::string_view> keys) {
  if (!object.is_object() || object.size() != keys.size()) {
    return false;
  }
  auto it = object.begin();
  for (const std::string_view key : keys) {
    if (it.key() != key) {
      return false;
    }
    ++it;
  }
  return true;
}

// The line as JSON, discarded when it is not one value as a JSON writer writes it or is
// nested deeper than kMostDepth.
Json Parsed(ModelLineScanner& scanner, std::string_view line) {
  if (!scanner.Canonical(line, kMostDepth)) {
    return Json(Json::value_t::discarded);
  }
  return Json::parse(line, nullptr, false);
}

bool IsEnd(const Json& end) {
  return end.is_string() && (end == "complete" || end == "model-limit" || end == "time-limit" ||
                             end == "interrupted" || end == "stopped");
}

}  // namespace

ShardReader::ShardReader(std::string name, Source source)
    : name_(std::move(name)), source_(std::move(source)) {}

bool ShardReader::Fail(const std::string& what) {
  error_ = name_ + (line_number_ > 0 ? ":" + std::to_string(line_number_) : "") + ": " + what;
  return false;
}

ShardReader::Got ShardReader::ReadLine() {
  while (true) {
    const size_t end = buffer_.find('\n', scanned_);
    if (end != std::string::npos) {
      line_ = std::string_view(buffer_).substr(buffer_at_, end - buffer_at_);
      buffer_at_ = end + 1;
      scanned_ = buffer_at_;
      ++line_number_;
      return Got::Line;
    }
    scanned_ = buffer_.size();  // a long line is looked through once
    if (buffer_.size() - buffer_at_ > kMaxShardLine) {
      ++line_number_;
      Fail("a line longer than " + std::to_string(kMaxShardLine) + " bytes");
      return Got::Failed;
    }
    if (source_done_) {
      if (buffer_at_ < buffer_.size()) {
        ++line_number_;
        Fail("truncated: the last line has no end (the search was cut short?)");
        return Got::Failed;
      }
      return Got::End;
    }
    buffer_.erase(0, buffer_at_);
    scanned_ -= buffer_at_;
    buffer_at_ = 0;
    const size_t had = buffer_.size();
    buffer_.resize(had + kChunk);
    std::string reason;
    const long got = source_(buffer_.data() + had, kChunk, reason);
    if (got < 0) {
      buffer_.resize(had);
      Fail("cannot read: " + reason);
      return Got::Failed;
    }
    buffer_.resize(had + static_cast<size_t>(got));
    source_done_ = got == 0;
  }
}

bool ShardReader::Start() {
  const Got got = ReadLine();
  if (got == Got::Failed) {
    return false;
  }
  if (got == Got::End) {
    return Fail("empty: no shard line");
  }
  const Json json = Parsed(scanner_, line_);
  if (json.is_discarded() || !HasKeys(json, {"shard"}) ||
      !HasKeys(json["shard"], {"index", "count", "matrix_sha256"}) || Dumped(json) != line_) {
    return Fail("not the shard line that search --shard writes first");
  }
  const Json& shard = json["shard"];
  if (!shard["index"].is_number_unsigned() || !shard["count"].is_number_unsigned() ||
      !shard["matrix_sha256"].is_string()) {
    return Fail("not the shard line that search --shard writes first");
  }
  const uint64_t index = shard["index"].get<uint64_t>();
  const uint64_t count = shard["count"].get<uint64_t>();
  const auto digest = shard["matrix_sha256"].get<std::string>();
  if (count < 1 || count > kMostShards || index < 1 || index > count) {
    return Fail("shard " + std::to_string(index) + " of " + std::to_string(count) +
                " is not one of 1 to " + std::to_string(kMostShards) + " shards");
  }
  if (digest.size() != 64 || digest.find_first_not_of("0123456789abcdef") != std::string::npos) {
    return Fail("the matrix_sha256 is not 64 lower-case hexadecimal digits");
  }
  header_.Index = static_cast<uint32_t>(index);
  header_.Count = static_cast<uint32_t>(count);
  header_.MatrixSha256 = digest;
  return ReadHeader();
}

bool ShardReader::ReadHeader() {
  const Got got = ReadLine();
  if (got == Got::Failed) {
    return false;
  }
  if (got == Got::End) {
    return Fail("truncated: no header line after the shard line (the search was cut short?)");
  }
  Json json = Parsed(scanner_, line_);
  if (json.is_discarded() || !HasKeys(json, {"header"}) || !json["header"].is_object() ||
      Dumped(json) != line_) {
    return Fail("not the header line that search --json writes");
  }
  header_line_ = line_;
  const auto file = json["header"].find("file");
  file_ = file != json["header"].end() && file->is_string() ? file->get<std::string>() : "";
  json["header"].erase("file");
  header_without_file_ = Dumped(json);
  return true;
}

bool ShardReader::Next() {
  if (finished_ || !error_.empty()) {
    return false;
  }
  const Got got = ReadLine();
  if (got == Got::Failed) {
    return false;
  }
  if (got == Got::End) {
    return Fail("truncated: no summary line after " + std::to_string(number_) +
                " models (the search was cut short?)");
  }
  if (line_.rfind("{\"summary\":", 0) == 0) {
    finished_ = true;
    if (!ReadSummary(line_)) {
      return false;
    }
    if (ReadLine() != Got::End) {
      return error_.empty() ? Fail("a line after the summary") : false;
    }
    return false;
  }
  return ReadModel(line_);
}

bool ShardReader::ReadModel(std::string_view text) {
  switch (scanner_.Scan(text, number_ + 1, values_, key_)) {
    case ModelLineFault::Form:
      return Fail("not a model line as search --json writes it");
    case ModelLineFault::Number:
      return Fail("the model numbers do not run 1, 2, 3, ... (expected " +
                  std::to_string(number_ + 1) + ")");
    case ModelLineFault::Tables:
      return Fail("not a model line as search --json writes it: its tables");
    case ModelLineFault::None:
      break;
  }
  if (number_ > 0 && (key_.size() != last_key_.size() || key_ <= last_key_)) {
    return Fail("the models are not in the order of the search");
  }
  last_key_ = key_;
  ++number_;
  return true;
}

bool ShardReader::ReadSummary(std::string_view text) {
  const Json json = Parsed(scanner_, text);
  if (json.is_discarded() || !HasKeys(json, {"summary"}) ||
      !HasKeys(json["summary"], {"models", "complete", "examined", "seconds", "end"}) ||
      Dumped(json) != text) {
    return Fail("not a summary line as search --json writes it");
  }
  const Json& summary = json["summary"];
  if (!summary["models"].is_number_unsigned() || !summary["complete"].is_boolean() ||
      !summary["examined"].is_number_unsigned() || !summary["seconds"].is_number() ||
      summary["seconds"].get<double>() < 0 || !IsEnd(summary["end"])) {
    return Fail("not a summary line as search --json writes it");
  }
  summary_.Models = summary["models"].get<uint64_t>();
  summary_.Complete = summary["complete"].get<bool>();
  summary_.End = summary["end"].get<std::string>();
  summary_.Examined = summary["examined"].get<uint64_t>();
  summary_.Seconds = summary["seconds"].get<double>();
  if (summary_.Models != number_ && number_ > 0) {  // none: written with --count
    return Fail("the summary counts " + std::to_string(summary_.Models) +
                " models, the shard has " + std::to_string(number_));
  }
  if (summary_.Complete != (summary_.End == "complete")) {
    return Fail("the summary's complete and end disagree");
  }
  return true;
}

}  // namespace tavrion
