#include "RecordBuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <variant>
#include <vector>

#include "TestSupport.h"

namespace tavrion {
namespace {

using test_support::ReadFile;
using test_support::TempDir;

// One record: a text for "%s" or a number for "%d".
using Piece = std::variant<std::string, int>;

// The report written through a buffer must hold exactly what the records give one by one,
// however the pieces fall against the buffer's size.
TEST(RecordBuffer, WritesTheBytesOfTheRecordsWhereverTheBufferFills) {
  const std::vector<std::vector<Piece>> cases = {
      {},
      {std::string()},
      {std::string("True: "), std::string("A->(B->A)"), std::string("\r\n")},
      {0, 1, 2, 9, 10, -1, 42, INT_MAX, INT_MIN},
      {std::string(4095, 'a'), std::string("bc"), 7},
      {std::string(4096, 'a'), std::string(4096, 'b')},
      {std::string("x"), std::string(4097, 'c'), std::string("y")},
      {std::string(10000, 'd'), 123, std::string(4000, 'e'), std::string(200, 'f')},
  };
  const TempDir dir;
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE("case " + std::to_string(k));
    const std::string path = dir.File("report" + std::to_string(k) + ".txt");
    std::string expected;
    {
      ReportWriter report(path);
      {
        RecordBuffer out(report);
        for (const Piece& piece : cases[k]) {
          if (const auto* text = std::get_if<std::string>(&piece)) {
            out.Write(*text);
            AppendRecord(expected, "%s", {std::string_view(*text)});
          } else {
            out.WriteNumber(std::get<int>(piece));
            AppendRecord(expected, "%d", {std::get<int>(piece)});
          }
        }
        out.Write('!');
        expected += '!';
      }  // the buffer hands over the rest when it goes
      const ReportStatus status = report.Commit();
      ASSERT_TRUE(status.Ok()) << status.Message();
    }
    EXPECT_EQ(ReadFile(path), expected);
  }
}

}  // namespace
}  // namespace tavrion
