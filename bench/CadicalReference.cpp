// tavrion_cadical_reference: decides with CaDiCaL the clause sets that the Resolution
// Experiment saturates, one solver instance per set, and prints how many are unsatisfiable.
// The sets are the ordered choices of four distinct clauses among the twelve two-literal
// clauses over A, B and C (12 * 11 * 10 * 9 = 11,880), in the experiment's order; 216 of them
// are unsatisfiable. Whole-process timings of `tavrion-batch resolution` are compared with it
// (ProcessBench.cpp).
//
//   tavrion_cadical_reference           prints "216 of 11880 sets unsatisfiable"
//   tavrion_cadical_reference --list    also prints, one per line before that, the number of
//                                       each unsatisfiable set among all 12^4 choices, as the
//                                       experiment's report numbers them
#include <cadical.hpp>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "TwoLiteralClauses.h"

namespace {

constexpr int kUnsatisfiable = 20;  // what Solver::solve returns for an unsatisfiable set

}  // namespace

int main(int argc, char** argv) {
  const bool list = argc == 2 && std::string_view(argv[1]) == "--list";
  if (argc > 2 || (argc == 2 && !list)) {
    std::fputs("Usage: tavrion_cadical_reference [--list]\n", stderr);
    return 2;
  }
  int number = 0;  // among all 12^4 choices, repeated clauses included
  int sets = 0;
  int unsatisfiable = 0;
  tavrion::TripleChoice choice{};
  do {
    ++number;
    if (choice[0] == choice[1] || choice[0] == choice[2] || choice[0] == choice[3] ||
        choice[1] == choice[2] || choice[1] == choice[3] || choice[2] == choice[3]) {
      continue;  // the experiment stops at a repeated clause and saturates nothing
    }
    ++sets;
    CaDiCaL::Solver solver;
    for (const std::size_t t : choice) {
      for (int variable = 1; variable <= 3; ++variable) {
        const int sign = tavrion::kSignTriples[t][variable - 1];
        if (sign != 0) {
          solver.add(sign * variable);
        }
      }
      solver.add(0);
    }
    if (solver.solve() == kUnsatisfiable) {
      ++unsatisfiable;
      if (list) {
        std::printf("%d\n", number);
      }
    }
  } while (tavrion::NextChoice(choice));  // a `continue` above goes on to the next choice
  std::printf("%d of %d sets unsatisfiable\n", unsatisfiable, sets);
  return 0;
}
