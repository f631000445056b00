// Runs a program, or a piece of the test itself, in a child process and captures what it
// prints: the one way the tests start processes (ChildProcess.cpp on POSIX with fork and exec,
// ChildProcessWindows.cpp with CreateProcessW; a piece of the test itself runs on POSIX only).
//
//   const ChildOutcome run = RunProgram({TAVRION_BATCH, "--out", dir, "resolution"});
//   EXPECT_EQ(run.Status, 0) << run.Err;
//
// The arguments go to the program as they are, through no shell. Standard output and error are
// captured whole into temporary files, so a child may print any amount without blocking, and
// two children may run at once (Start, then Wait on each).
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrion::test_support {

struct ChildOptions {
  // The bytes the child reads on standard input; /dev/null when there are none.
  std::optional<std::string> Input;
  // Changes to the environment the child inherits: a value sets the variable, none removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> Environment;
#ifndef _WIN32
  // Runs in the child just before the program starts (or before the body of RunInChild), for
  // limits and signal dispositions. Between fork and exec only async-signal-safe calls are
  // allowed: setrlimit, sigaction, setuid and the like. Returns false, with errno set, when it
  // could not do its part; the child then ends and Wait tells why in SetupError.
  std::function<bool()> BeforeStart;
#endif
};

struct ChildOutcome {
  int Status = -1;  // the exit status; -1 when the child did not exit normally
#ifndef _WIN32
  int Signal = 0;  // the signal that ended the child, 0 when none did
#endif
  std::string Out;
  std::string Err;
  // Why the child could not be set up or the program not started ("exec: No such file or
  // directory"); empty when it ran.
  std::string SetupError;
};

// A child that runs until Wait; destroying it unwaited waits for it too.
class ChildProcess {
 public:
  // Starts argv[0] (a path; PATH is not searched) with argv as its arguments.
  static ChildProcess Start(const std::vector<std::string>& argv, const ChildOptions& options = {});
#ifndef _WIN32
  // Runs body in a fork of this test program; its result is the child's exit status. Meant for
  // single-threaded test programs; the body ends with _exit and runs no destructors of statics.
  static ChildProcess Fork(const std::function<int()>& body, const ChildOptions& options = {});
#endif

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  ChildOutcome Wait();

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  using File = std::unique_ptr<std::FILE, FileCloser>;

  ChildProcess() = default;
#ifndef _WIN32
  static ChildProcess Launch(const std::vector<std::string>* argv, const std::function<int()>* body,
                             const ChildOptions& options);
#endif

  pid_t pid_ = -1;
  int setup_pipe_ = -1;  // read end: the child writes why it failed, or closes it unwritten
  std::string setup_error_;
  File out_;
  File err_;
#ifdef _WIN32
  void* process_ = nullptr;  // the child's process handle until Wait; pid_ holds its id
#endif
};

inline ChildOutcome RunProgram(const std::vector<std::string>& argv,
                               const ChildOptions& options = {}) {
  return ChildProcess::Start(argv, options).Wait();
}

#ifndef _WIN32
inline ChildOutcome RunInChild(const std::function<int()>& body, const ChildOptions& options = {}) {
  return ChildProcess::Fork(body, options).Wait();
}
#endif

}  // namespace tavrion::test_support
