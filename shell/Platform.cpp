// POSIX (Linux) implementation of the platform services.
#include "Platform.h"

#include <fcntl.h>
#include <sys/stat.h>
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

// A rename over an existing file makes ext4 write the new file's data out first (its
// auto_da_alloc rule), which costs a few hundred microseconds per report, several times what
// writing the report takes. Exchanging the two names is as atomic and does not do that; the
// earlier report then has the temporary name and is removed. Like the rename, the exchange
// does not wait for the data to reach the disk. Anything but a regular file at `to`, and a file
// system that cannot exchange names, take the plain rename.
bool ReplaceFile(const std::string& from, const std::string& to) {
  struct stat target {};
  if (::lstat(to.c_str(), &target) == 0 && S_ISREG(target.st_mode) &&
      ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

std::string ErrorText(int error_number) {
  return std::strerror(error_number);
}

}  // namespace tavrion::platform
