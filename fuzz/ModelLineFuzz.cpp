// Fuzzing the scanner of model lines behind merge against the reference it replaced: each line
// parsed as a JSON tree, written back and compared (tests/support/ModelLineReference.h).
//
// An input is one line: its first byte gives the number of values known before it (0, or 2 to
// 16), its second the model number expected (1 to 4); the rest is the line. For every input the
// scanner and the reference find the same fault, or none and the same key and number of
// values, and agree on whether the line is JSON as a JSON writer writes it.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "ModelLineReference.h"
#include "ModelLineScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tavrion::fuzz::Check;
  constexpr int kValueChoices = 16;  // 0, then 2 to 16
  constexpr uint64_t kNumbers = 4;
  tavrion::fuzz::ByteReader bytes(data, size);
  const int choice = bytes.Next() % kValueChoices;
  const int values = choice == 0 ? 0 : choice + 1;
  const uint64_t number = 1 + bytes.Next() % kNumbers;
  const std::string line(reinterpret_cast<const char*>(bytes.Rest()), bytes.RestSize());

  static tavrion::ModelLineScanner scanner;  // its buffers kept from input to input, as merge's
  int scanned_values = values;
  std::vector<uint8_t> scanned_key;
  const tavrion::ModelLineFault scanned = scanner.Scan(line, number, scanned_values, scanned_key);
  int reference_values = values;
  std::vector<uint8_t> reference_key;
  const tavrion::ModelLineFault reference =
      tavrion::test_support::Reference(line, number, reference_values, reference_key);
  Check(scanned == reference, "the scanner finds the fault the reference finds");
  if (scanned == tavrion::ModelLineFault::None) {
    Check(scanned_key == reference_key, "the scanner takes the reference's key");
    Check(scanned_values == reference_values, "the scanner takes the reference's values");
  }
  Check(scanner.Canonical(line, std::numeric_limits<size_t>::max()) ==
            tavrion::test_support::Written(line),
        "the scanner and the reference agree on what is JSON as written");
  return 0;
}
