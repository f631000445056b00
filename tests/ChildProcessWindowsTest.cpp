// The tests' one way of starting processes on Windows, where no shell can say back what it was
// given: child_echo (ChildEcho.cpp) does. The arguments, however the command line has to quote
// them, standard input, the environment, the exit status, two children at once, standard output
// into a file, and why a program did not start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestSupport.h"
#include "WindowsSupport.h"

namespace tavrion {
namespace {

using test_support::ChildOptions;
using test_support::ChildOutcome;
using test_support::RunProgram;

TEST(ChildProcess, PassesArgumentsInputAndEnvironmentAndCapturesWhatComesBack) {
  // Each word must reach the child whole, however the command line has to quote it.
  const std::vector<std::string> words = {
      "plain",
      "two words",
      "",
      "a\ttab",
      R"(a "quoted" word)",
      R"(")",
      R"(\")",
      R"(back\slash)",
      R"(C:\a folder\)",
      R"(C:\a folder\\)",
      R"(\\server\share\"x"\\)",
      "\xD0\x9A\xD0\xB8\xD1\x80 \xE2\x86\x92 \xC3\xA4",  // Cyrillic, an arrow and an umlaut
  };
  std::vector<std::string> argv = {TAVRION_CHILD_ECHO, "3",
                                   "TAVRION_SET,TAVRION_REMOVED,TAVRION_CASE,TAVRION_KEPT"};
  argv.insert(argv.end(), words.begin(), words.end());
  ::SetEnvironmentVariableW(L"TAVRION_REMOVED", L"removed");
  ::SetEnvironmentVariableW(L"TAVRION_CASE", L"this process's");
  ::SetEnvironmentVariableW(L"TAVRION_KEPT", L"kept");
  ChildOptions options;
  options.Input = std::string("line one\r\nline two\n\0\x1A\xFF", 22);
  // Names are the same variable whatever their case.
  options.Environment = {{"TAVRION_SET", "a value with blanks"},
                         {"tavrion_removed", std::nullopt},
                         {"Tavrion_Case", "the child's"}};
  const ChildOutcome run = RunProgram(argv, options);
  ::SetEnvironmentVariableW(L"TAVRION_REMOVED", nullptr);
  ::SetEnvironmentVariableW(L"TAVRION_CASE", nullptr);
  ::SetEnvironmentVariableW(L"TAVRION_KEPT", nullptr);

  EXPECT_EQ(run.SetupError, "");
  EXPECT_EQ(run.Status, 3);
  EXPECT_EQ(run.Out, *options.Input);
  std::string said;
  for (const std::string& word : words) {
    said += "[" + word + "]\n";
  }
  said +=
      "TAVRION_SET=a value with blanks\nTAVRION_REMOVED unset\nTAVRION_CASE=the child's\n"
      "TAVRION_KEPT=kept\n";
  EXPECT_EQ(run.Err, said);
}

TEST(ChildProcess, WithoutInputTheChildReadsAnEmptyStandardInput) {
  const ChildOutcome run = RunProgram({TAVRION_CHILD_ECHO, "0", ""});
  EXPECT_EQ(run.SetupError, "");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "");
}

TEST(ChildProcess, TwoChildrenAtOnceEachGetTheirOwnInputAndOutput) {
  // More than any pipe holds, so that a child that wrote into one would wait for a reader.
  const std::string first_input(3 << 20, 'a');
  const std::string second_input(2 << 20, 'b');
  ChildOptions first_options;
  first_options.Input = first_input;
  ChildOptions second_options;
  second_options.Input = second_input;
  auto first =
      test_support::ChildProcess::Start({TAVRION_CHILD_ECHO, "1", "", "first"}, first_options);
  auto second =
      test_support::ChildProcess::Start({TAVRION_CHILD_ECHO, "2", "", "second"}, second_options);
  const ChildOutcome second_run = second.Wait();
  const ChildOutcome first_run = first.Wait();
  EXPECT_EQ(first_run.Status, 1);
  EXPECT_TRUE(first_run.Out == first_input) << first_run.Out.size() << " bytes";
  EXPECT_EQ(first_run.Err, "[first]\n");
  EXPECT_EQ(second_run.Status, 2);
  EXPECT_TRUE(second_run.Out == second_input) << second_run.Out.size() << " bytes";
  EXPECT_EQ(second_run.Err, "[second]\n");
}

TEST(ChildProcess, StandardOutputGoesToTheFileGivenWhichStartsEmpty) {
  const test_support::TempDir scratch;
  const std::string out = scratch.File("out.txt");
  test_support::WriteFile(out, "earlier bytes, longer than what comes");
  ChildOptions options;
  options.Input = "new\r\n";
  options.OutputFile = out;
  const ChildOutcome run = RunProgram({TAVRION_CHILD_ECHO, "0", "", "word"}, options);
  EXPECT_EQ(run.SetupError, "");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "[word]\n");
  EXPECT_EQ(test_support::ReadFile(out), "new\r\n");

  options.OutputFile = scratch.File("missing/out.txt");
  const ChildOutcome unopened = RunProgram({TAVRION_CHILD_ECHO, "0", ""}, options);
  EXPECT_EQ(unopened.Status, -1);
  EXPECT_TRUE(unopened.SetupError.starts_with("open " + *options.OutputFile + ": "))
      << unopened.SetupError;
}

TEST(ChildProcess, TellsWhyAProgramDidNotStart) {
  const ChildOutcome run = RunProgram({"Z:\\nonexistent\\program.exe"});
  EXPECT_EQ(run.Status, -1);
  EXPECT_EQ(run.SetupError, "start: " + test_support::SystemErrorText(ERROR_PATH_NOT_FOUND));
}

}  // namespace
}  // namespace tavrion
