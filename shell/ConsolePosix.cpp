// POSIX: the arguments are taken as they come (UTF-8 in any usual locale), and the streams do
// not translate line ends.
#include "Console.h"

namespace tavrion::console {

Arguments::Arguments(int argc, char** argv) : texts_(argv, argv + argc) {
  for (const std::string& text : texts_) {
    values_.push_back(text.c_str());
  }
  values_.push_back(nullptr);
}

void UseBinaryOutput() {}

}  // namespace tavrion::console
