// The nine expected reports as static data, built from tests/golden/ (EmbedReports.cmake), in
// the order tavrion-batch writes them when it runs all three commands.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tavrion::bench {

struct EmbeddedReport {
  std::string_view Name;  // the report's file name, as "qx_log1.txt"
  const unsigned char* Bytes;
  std::size_t Size;
};

extern const std::array<EmbeddedReport, 9> kEmbeddedReports;

}  // namespace tavrion::bench
