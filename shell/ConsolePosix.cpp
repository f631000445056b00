// POSIX: the arguments are taken as they come (UTF-8 in any usual locale), and the streams do
// not translate line ends.
#include "Console.h"

namespace tavrion::console {

std::vector<std::string> Arguments(int argc, char** argv) {
  return {argv, argv + argc};
}

void UseBinaryOutput() {}

}  // namespace tavrion::console
