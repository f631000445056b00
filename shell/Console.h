// What tavrion-batch needs from the system besides its reports: the command line as UTF-8 texts
// and standard streams that pass bytes unchanged. One file per platform implements it
// (ConsolePosix.cpp, ConsoleWindows.cpp).
//
//   tavrion::console::UseBinaryOutput();
//   std::vector<std::string> arguments = tavrion::console::Arguments(argc, argv);
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavrion::console {

// The program's arguments, the program's name first, in UTF-8. (Windows hands main() the
// arguments in its ANSI code page, which loses every other character.)
std::vector<std::string> Arguments(int argc, char** argv);

// Switches standard output and standard error to binary, so that "\n" is written as one byte.
void UseBinaryOutput();

// A path given in UTF-8, for std::filesystem.
inline std::filesystem::path PathFromUtf8(std::string_view text) {
  return {std::u8string(text.begin(), text.end())};
}

}  // namespace tavrion::console
