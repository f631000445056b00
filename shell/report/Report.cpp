#include "Report.h"

#include <atomic>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstdio>

#include "Platform.h"

namespace tavrion {

namespace {

// Records are collected in memory and reach the file in blocks of about this size.
constexpr size_t kFlushSize = size_t{1} << 16;

void AppendNumber(std::string& out, int number) {
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, result.ptr);
}

}  // namespace

void AppendRecord(std::string& out, std::string_view format,
                  std::initializer_list<RecordArg> args) {
  const RecordArg* next = args.begin();
  size_t start = 0;
  for (size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != '%' || (format[i + 1] != 's' && format[i + 1] != 'd')) {
      continue;
    }
    assert(next != args.end() && "a record format has more conversions than arguments");
    out.append(format.substr(start, i - start));
    if (format[i + 1] == 's') {
      assert(next->IsText());
      out.append(next->Text());
    } else {
      assert(!next->IsText());
      AppendNumber(out, next->Number());
    }
    ++next;
    start = i + 2;
    ++i;
  }
  assert(next == args.end() && "a record format has fewer conversions than arguments");
  out.append(format.substr(start));
}

std::string ReportDirectory() {
  return platform::DirectoryOfPath(platform::ExecutablePath());
}

std::string ReportPath(std::string_view directory, std::string_view name_format, int number) {
  std::string path;
  if (!directory.empty()) {
    path.append(directory);
    path.push_back(platform::kPathSeparator);
  }
  AppendRecord(path, name_format, {number});
  return path;
}

ReportWriter::ReportWriter(std::string path) : path_(std::move(path)) {
  buffer_.reserve(kFlushSize + 1024);
  // The temporary name carries the process id and a counter, so that two processes, or two
  // writers in one process, never share a temporary file.
  static std::atomic<unsigned> counter = 0;
  for (int attempt = 0; attempt < 100 && file_ == nullptr; ++attempt) {
    temporary_path_ =
        path_ + ".tmp-" + std::to_string(platform::ProcessId()) + "-" + std::to_string(counter++);
    file_ = platform::CreateNewFile(temporary_path_);
    if (file_ == nullptr && errno != EEXIST) {
      break;
    }
  }
  if (file_ == nullptr) {
    const int error_number = errno;
    temporary_path_.clear();  // nothing of ours to remove
    Fail("create", error_number);
    return;
  }
  // The writer buffers on its own; an unbuffered stream makes every failure show at its write.
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

ReportWriter::~ReportWriter() {
  Discard();
}

void ReportWriter::Write(std::string_view bytes) {
  if (Failed()) {
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushSize) {
    Flush();
  }
}

void ReportWriter::Print(std::string_view format, std::initializer_list<RecordArg> args) {
  if (Failed()) {
    return;
  }
  AppendRecord(buffer_, format, args);
  if (buffer_.size() >= kFlushSize) {
    Flush();
  }
}

void ReportWriter::Flush() {
  if (file_ == nullptr || buffer_.empty()) {
    return;  // failed, committed, or nothing to write
  }
  errno = 0;
  const size_t written = std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
  if (written != buffer_.size()) {
    Fail("write", errno != 0 ? errno : EIO);
    return;
  }
  buffer_.clear();
}

ReportStatus ReportWriter::Commit() {
  Flush();
  if (file_ != nullptr && !Failed()) {
    std::FILE* file = file_;
    file_ = nullptr;
    errno = 0;
    if (std::fclose(file) != 0) {
      Fail("write", errno != 0 ? errno : EIO);
    } else if (!platform::RenameOver(temporary_path_, path_)) {
      Fail("replace", errno);
    } else {
      temporary_path_.clear();
    }
  }
  if (Failed()) {
    Discard();
    return ReportStatus::Failure(error_);
  }
  return {};
}

void ReportWriter::Fail(std::string_view action, int error_number) {
  if (Failed()) {
    return;
  }
  error_ = "Cannot ";
  error_.append(action);
  error_ += ' ';
  error_ += path_;
  error_ += ": ";
  error_ += platform::ErrorText(error_number);
  buffer_.clear();
}

void ReportWriter::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_path_.empty()) {
    platform::RemoveFile(temporary_path_);
    temporary_path_.clear();
  }
}

}  // namespace tavrion
