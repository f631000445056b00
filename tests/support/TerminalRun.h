// Runs a program with its standard error on a pseudo-terminal, as a person at a terminal sees
// it, and its standard output into a file (POSIX only):
//
//   const TerminalRun run = RunOnATerminal({TAVRION_BATCH, "search", file}, out);
//   if (!run.Opened) GTEST_SKIP() << run.Why;
//   EXPECT_TRUE(run.Shown.ends_with("\r\x1b[K"));
#pragma once

#ifndef _WIN32
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tavrion::test_support {

struct TerminalRun {
  bool Opened = false;  // false when no pseudo-terminal could be opened; Why says why
  std::string Why;
  int Status = -1;    // the exit status; -1 when the program did not exit normally
  std::string Shown;  // everything written to the terminal
};

inline TerminalRun RunOnATerminal(const std::vector<std::string>& argv,
                                  const std::string& output_file) {
  TerminalRun run;
  std::vector<char*> words;
  words.reserve(argv.size() + 1);
  for (const std::string& word : argv) {
    words.push_back(const_cast<char*>(word.c_str()));
  }
  words.push_back(nullptr);
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) {
    // A chroot or container without /dev/pts mounted has no pseudo-terminals to give.
    run.Why = std::string("no pseudo-terminal can be opened here: ") + std::strerror(errno);
    return run;
  }
  if (child == 0) {
    if (std::freopen(output_file.c_str(), "w", stdout) == nullptr) {
      _exit(126);
    }
    execv(words[0], words.data());
    _exit(127);
  }
  run.Opened = true;
  std::array<char, 4096> buffer{};
  for (ssize_t got; (got = read(terminal, buffer.data(), buffer.size())) > 0;) {
    run.Shown.append(buffer.data(), static_cast<size_t>(got));
  }
  close(terminal);
  int status = 0;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    run.Status = WEXITSTATUS(status);
  }
  return run;
}

}  // namespace tavrion::test_support
#endif
