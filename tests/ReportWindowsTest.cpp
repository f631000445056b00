// The report layer on Windows: drive letters and backslashes in the directory rule, folder names
// outside the ANSI code page, exclusive temporary files, and a target that another process holds
// open for a moment while a report replaces it.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Platform.h"
#include "Report.h"
#include "TestSupport.h"
#include "WindowsSupport.h"

namespace tavrion {
namespace {

using test_support::FileNames;
using test_support::ReadFile;
using test_support::TempDir;
using test_support::Wide;
using test_support::WriteFile;

// The folder of a UTF-8 path, for std::filesystem, whose narrow strings are in the ANSI code page.
std::filesystem::path FromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

TEST(WindowsReportPaths, TheDirectoryEndsAtTheLastBackslashOrColonAndARootKeepsItsBackslash) {
  struct Case {
    std::string_view path;
    std::string_view directory;
  };
  const Case cases[] = {
      {R"(C:\Program Files\Tavrion\Tavrion.exe)", R"(C:\Program Files\Tavrion)"},
      {"C:\\Tavrion.exe", "C:\\"},  // a drive root keeps its backslash
      {"C:Tavrion.exe", "C:"},      // the current folder of drive C:
      {R"(\\server\share\Tavrion.exe)", R"(\\server\share)"},
      {"\\\\Tavrion.exe", "\\\\"},          // a backslash after a backslash stays
      {"\\Tavrion.exe", ""},                // neither after a colon nor after a backslash
      {"T:\\a/b\\Tavrion.exe", "T:\\a/b"},  // a slash is no separator here
      {"Tavrion.exe", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(platform::DirectoryOfPath(c.path), c.directory);
  }
}

TEST(WindowsReportPaths, ReportPathsUseBackslashesAndADriveRootAsFormed) {
  EXPECT_EQ(ReportPath("C:\\Users\\u\\tavrion", "qx_log%d.txt", 1),
            "C:\\Users\\u\\tavrion\\qx_log1.txt");
  EXPECT_EQ(ReportPath("C:\\Users\\u\\tavrion", "qx_log0%d.txt", 4),
            "C:\\Users\\u\\tavrion\\qx_log04.txt");
  EXPECT_EQ(ReportPath("T:\\", "qx_resol_%d.txt", 1), "T:\\\\qx_resol_1.txt");
  EXPECT_EQ(ReportPath("", "qx_log%d.txt", 3), "qx_log3.txt");
}

TEST(WindowsReportPaths, ReportDirectoryIsTheFolderOfThisProgramWithItsDrive) {
  const std::string directory = ReportDirectory();
  ASSERT_GE(directory.size(), 3u);
  EXPECT_EQ(directory.substr(1, 2), ":\\") << directory;
  EXPECT_NE(directory.back(), '\\') << directory;
  EXPECT_TRUE(std::filesystem::exists(FromUtf8(directory) / "report_windows_test.exe"));
}

// A drive root's directory ends with its backslash, so its report paths hold two in a row; the
// file system takes them as one.
TEST(WindowsReportWriter, APathWithTwoBackslashesInARowReachesTheFolder) {
  TempDir dir;
  const std::string path = ReportPath(dir.String() + "\\", "qx_log%d.txt", 1);
  ASSERT_NE(path.find("\\\\qx_log1.txt"), std::string::npos);
  ReportWriter report(path);
  report.Write("report\r\n");
  ASSERT_TRUE(report.Commit().Ok());
  EXPECT_EQ(ReadFile(dir.File("qx_log1.txt")), "report\r\n");
  EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"qx_log1.txt"});
}

TEST(WindowsReportWriter, AFolderNameOutsideTheAnsiCodePageWorks) {
  TempDir dir;
  // Cyrillic, Greek and a character beyond the Basic Multilingual Plane, in UTF-8.
  const std::string folder =
      dir.String() + "\\\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82 \xce\xbb \xf0\x9f\x93\x84";
  ASSERT_TRUE(std::filesystem::create_directory(FromUtf8(folder)));
  const std::string path = ReportPath(folder, "qx_log%d.txt", 2);

  for (const std::string_view text : {"first\r\n", "second\r\n"}) {  // create, then replace
    ReportWriter report(path);
    report.Write(text);
    const ReportStatus status = report.Commit();
    ASSERT_TRUE(status.Ok()) << status.Message();
    EXPECT_EQ(ReadFile(FromUtf8(path)), text);
  }
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(FromUtf8(folder))) {
    EXPECT_EQ(entry.path().filename(), "qx_log2.txt");
    ++files;
  }
  EXPECT_EQ(files, 1);

  // A failure names the path as given, in UTF-8.
  ReportWriter blocked(ReportPath(folder + "\\missing", "qx_log%d.txt", 3));
  const ReportStatus status = blocked.Commit();
  ASSERT_FALSE(status.Ok());
  EXPECT_EQ(status.Message(), "Cannot create " + folder + "\\missing\\qx_log3.txt: " +
                                  test_support::SystemErrorText(ERROR_PATH_NOT_FOUND));
}

TEST(WindowsReportWriter, TheTemporaryFileIsCreatedOnlyWhenItsNameIsFree) {
  TempDir dir;
  const std::string path = dir.File("taken.tmp");
  WriteFile(path, "someone else's");
  errno = 0;
  std::FILE* file = platform::CreateNewFile(path);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(errno, EEXIST);
  if (file != nullptr) {
    std::fclose(file);
  }
  EXPECT_EQ(ReadFile(path), "someone else's");
}

// Opens a file for reading the way most readers do: without letting it be deleted or renamed
// over while open.
HANDLE OpenForReading(const std::string& path) {
  return ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(WindowsReportWriter, ATargetHeldOpenForAMomentIsReplacedOnceItIsFree) {
  TempDir dir;
  const std::string path = dir.File("qx_log1.txt");
  WriteFile(path, "earlier report");
  const HANDLE reader = OpenForReading(path);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  std::thread release([reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::CloseHandle(reader);
  });

  ReportWriter report(path);
  report.Write("new report\r\n");
  const ReportStatus status = report.Commit();
  release.join();

  ASSERT_TRUE(status.Ok()) << status.Message();
  EXPECT_EQ(ReadFile(path), "new report\r\n");
  EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"qx_log1.txt"});
}

TEST(WindowsReportWriter, ATargetThatStaysHeldIsToldAndTheEarlierReportKept) {
  TempDir dir;
  const std::string path = dir.File("qx_log1.txt");
  WriteFile(path, "earlier report");
  const HANDLE reader = OpenForReading(path);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);

  ReportWriter report(path);
  report.Write("new report\r\n");
  const ReportStatus status = report.Commit();
  ::CloseHandle(reader);

  ASSERT_FALSE(status.Ok());
  const std::string prefix = "Cannot replace " + path + ": ";
  EXPECT_TRUE(status.Message() == prefix + test_support::SystemErrorText(ERROR_ACCESS_DENIED) ||
              status.Message() == prefix + test_support::SystemErrorText(ERROR_SHARING_VIOLATION))
      << status.Message();
  EXPECT_EQ(ReadFile(path), "earlier report");
  EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"qx_log1.txt"});
}

}  // namespace
}  // namespace tavrion
