// POSIX (Linux) implementation of the platform services.
#include "Platform.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavrion::platform {

const char kPathSeparator = '/';

std::string ExecutablePath() {
  std::array<char, 4096> buffer{};
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) {
    return {};
  }
  return std::string(buffer.data(), static_cast<size_t>(length));
}

std::string DirectoryOfPath(std::string_view path) {
  const size_t last = path.rfind(kPathSeparator);
  if (last == std::string_view::npos) {
    return {};
  }
  // The root keeps its separator; any other directory loses the trailing one.
  return std::string(path.substr(0, last == 0 ? 1 : last));
}

unsigned long ProcessId() {
  return static_cast<unsigned long>(::getpid());
}

std::FILE* CreateNewFile(const std::string& path) {
  return std::fopen(path.c_str(), "wbx");
}

// A plain rename: atomic, and on ext4 it also makes the file system write the new report's data
// out before the name moves over (auto_da_alloc), so a crash right after leaves the earlier
// report or the new one whole, never an empty file in its place.
bool ReplaceFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

std::string ErrorText(int error_number) {
  return std::strerror(error_number);
}

bool IsTerminal(std::FILE* stream) {
  return ::isatty(::fileno(stream)) == 1;
}

}  // namespace tavrion::platform
