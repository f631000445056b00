// The real Tavrion started where it cannot show its window: it says so in one line that points
// to tavrion-batch and ends with status 1, instead of aborting inside Qt.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tavrion {
namespace {

struct Outcome {
  int Status = -1;  // -1: ended by a signal
  std::string Out;
  std::string Err;
};

std::string ReadAll(int descriptor) {
  std::string text;
  std::array<char, 4096> buffer{};
  for (ssize_t length; (length = ::read(descriptor, buffer.data(), buffer.size())) != 0;) {
    if (length < 0 && errno != EINTR) {
      break;
    }
    text.append(buffer.data(), static_cast<size_t>(std::max<ssize_t>(length, 0)));
  }
  ::close(descriptor);
  return text;
}

// Runs the window program with this process's environment changed as given: a variable with
// the empty text as its value is removed.
Outcome RunWindow(const std::map<std::string, std::string>& changes) {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    if (changes.count(entry.substr(0, entry.find('='))) == 0) {
      environment.push_back(entry);
    }
  }
  for (const auto& [name, value] : changes) {
    if (!value.empty()) {
      environment.push_back(name);
      environment.back() += '=';
      environment.back() += value;
    }
  }
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);
  std::string program = TAVRION_WINDOW;
  std::array<char*, 2> argv = {program.data(), nullptr};

  std::array<int, 2> out{};
  std::array<int, 2> err{};
  if (::pipe(out.data()) != 0 || ::pipe(err.data()) != 0) {
    return {};
  }
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit no_core = {0, 0};  // an abort must not leave a core file behind
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Outcome outcome;
  outcome.Out = ReadAll(out[0]);
  outcome.Err = ReadAll(err[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    outcome.Status = WEXITSTATUS(status);
  }
  return outcome;
}

TEST(WindowFaults, WithoutADisplayTheProgramSaysSoInOneLineAndPointsToTavrionBatch) {
  // A display number that no server on this machine answers.
  const std::string absent = ":4711";
  if (std::filesystem::exists("/tmp/.X11-unix/X4711")) {
    GTEST_SKIP() << "an X server runs on " << absent;
  }
  const std::string batch =
      (std::filesystem::path(TAVRION_WINDOW).parent_path() / "tavrion-batch").string();
  const std::string then = "; " + batch + " runs the same commands without a window.\n";
  struct Case {
    std::map<std::string, std::string> environment;
    std::string message;
  };
  const Case cases[] = {
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}},
       "Tavrion: no display could be opened: DISPLAY is not set" + then},
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}},
       "Tavrion: no display could be opened: DISPLAY is not set" + then},
      {{{"DISPLAY", absent}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}},
       "Tavrion: no display could be opened: cannot connect to DISPLAY=" + absent + then},
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", ""}},
       "Tavrion: no display could be opened: DISPLAY is not set (Tavrion needs X11 or XWayland)" +
           then},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome run = RunWindow(c.environment);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, c.message);
  }
}

}  // namespace
}  // namespace tavrion
