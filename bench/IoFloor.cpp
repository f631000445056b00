// tavrion_io_floor: the least a run of all three commands can cost. It writes the nine reports'
// bytes, held as static data, through the same ReportWriter as tavrion-batch (a temporary file
// beside each report, renamed over it when complete) and computes nothing. Whole-process timings
// of tavrion-batch are compared with it (ProcessBench.cpp).
//
//   tavrion_io_floor --out DIR
//
// Exit status: 0 when every report was written, 1 when one failed, 2 for a usage error.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "EmbeddedReports.h"
#include "Platform.h"
#include "Report.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "--out" || *argv[2] == '\0') {
    std::fputs("Usage: tavrion_io_floor --out DIR\n", stderr);
    return 2;
  }
  // tavrion-batch creates the directory when it is missing; so does the floor.
  const std::string directory = argv[2];
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) {
    std::fprintf(stderr, "tavrion_io_floor: Cannot create directory %s: %s\n", directory.c_str(),
                 error.message().c_str());
    return 1;
  }
  for (const tavrion::bench::EmbeddedReport& report : tavrion::bench::kEmbeddedReports) {
    std::string path = directory;
    path += tavrion::platform::kPathSeparator;
    path += report.Name;
    tavrion::ReportWriter writer(std::move(path));
    writer.Write({reinterpret_cast<const char*>(report.Bytes), report.Size});
    const tavrion::ReportStatus status = writer.Commit();
    if (!status.Ok()) {
      std::fprintf(stderr, "tavrion_io_floor: %s\n", status.Message().c_str());
      return 1;
    }
  }
  return 0;
}
