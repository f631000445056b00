// Records collected in a small fixed buffer in front of a ReportWriter.
//
// The independence experiments write thousands of short records (a verdict, a truth-table row,
// a table entry). Each goes here by a plain copy, and the report gets one write per few
// kilobytes instead of one write, with its checks, per record. The bytes are those the records
// would give one by one: a "%d" record is its number in decimal, a "%s" record its text.
//
//   tavrion::RecordBuffer out(report);
//   out.Write("True: "), out.Write(formula), out.Write("\r\n");
//   out.Flush();  // also done by the destructor
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "Report.h"

namespace tavrion {

class RecordBuffer {
 public:
  explicit RecordBuffer(ReportWriter& report) : report_(report) {}
  ~RecordBuffer() { Flush(); }
  RecordBuffer(const RecordBuffer&) = delete;
  RecordBuffer& operator=(const RecordBuffer&) = delete;

  void Write(std::string_view bytes) {
    if (bytes.size() > bytes_.size() - size_) {
      Flush();
      if (bytes.size() > bytes_.size()) {
        report_.Write(bytes);
        return;
      }
    }
    std::memcpy(bytes_.data() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  void Write(char byte) {
    if (size_ == bytes_.size()) {
      Flush();
    }
    bytes_[size_++] = byte;
  }
  // The number in decimal, as a "%d" record writes it. Truth values, the most frequent numbers
  // by far, are one digit.
  void WriteNumber(int number) {
    if (number >= 0 && number <= 9) {
      Write(static_cast<char>('0' + number));
      return;
    }
    std::array<char, 16> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    Write(std::string_view(digits.data(), static_cast<size_t>(result.ptr - digits.data())));
  }
  // Hands what has collected to the report.
  void Flush() {
    if (size_ > 0) {
      report_.Write(std::string_view(bytes_.data(), size_));
      size_ = 0;
    }
  }

 private:
  ReportWriter& report_;
  std::array<char, 4096> bytes_;  // only the first size_ bytes are ever read
  size_t size_ = 0;
};

}  // namespace tavrion
