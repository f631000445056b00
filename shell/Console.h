// What tavrion-batch needs from the system besides its reports: the command line as UTF-8 texts
// and standard streams that pass bytes unchanged. One file per platform implements it
// (ConsolePosix.cpp, ConsoleWindows.cpp).
//
//   tavrion::console::UseBinaryOutput();
//   const tavrion::console::Arguments arguments(argc, argv);
//   app.parse(arguments.Count(), arguments.Values());
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavrion::console {

// The program's arguments, the program's name first, in UTF-8, in the form main() takes them.
// (Windows hands main() the arguments in its ANSI code page, which loses every other character.)
class Arguments {
 public:
  Arguments(int argc, char** argv);

  int Count() const { return static_cast<int>(texts_.size()); }
  const char* const* Values() const { return values_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<const char*> values_;  // into texts_, with a null pointer at the end
};

// Switches standard output and standard error to binary, so that "\n" is written as one byte.
void UseBinaryOutput();

// A path given in UTF-8, for std::filesystem.
inline std::filesystem::path PathFromUtf8(std::string_view text) {
  return {std::u8string(text.begin(), text.end())};
}

}  // namespace tavrion::console
