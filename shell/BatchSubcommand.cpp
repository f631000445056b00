#include "BatchSubcommand.h"

#include <array>
#include <string>

namespace tavrion {

namespace {

const std::array<SubcommandInfo, 5> kSubcommands = {{
    {"check",
     "Checks the formulas of a matrix file of your own: which hold in every row, the first "
     "row where each other fails, and whether modus ponens and the file's rules preserve "
     "designation.",
     "0 when the check ran, 1 when the output could not be written, 2 for a usage error or a "
     "bad MATRIX file, 128 + the signal's number when an interrupt ended it.",
     AddCheckSubcommand},
    {"independence",
     "Answers for each axiom of a calculus file whether a matrix shows it independent of the "
     "others: every other axiom holds, it fails, and modus ponens preserves designation.",
     "0 when every axiom got an answer (independent, no model up to MAX values, or open), 1 "
     "when the output or a certificate could not be written, 2 for a usage error or a bad "
     "CALCULUS file, 128 + the signal's number when interrupted.",
     AddIndependenceSubcommand},
    {"resolve", "Decides a DIMACS CNF clause set by resolution.",
     "20 unsatisfiable, 10 satisfiable, 0 unknown (the bound on the clauses or on the seconds "
     "was reached first), 2 for bad input or a usage error, 1 when the proof or the output "
     "could not be written, 128 + the signal's number when an interrupt ended it.",
     AddResolveSubcommand},
    {"search",
     "Finds the completions of a matrix file whose tables leave entries open (\"?\" or a list "
     "of values) under which the formulas marked require = \"hold\" hold and those marked "
     "require = \"fail\" fail.",
     "0 when the search ran, 1 when the output could not be written, 2 for a usage error or a "
     "bad MATRIX file, 128 + the signal's number when an interrupt ended it.",
     AddSearchSubcommand},
    {"merge",
     "Merges the N outputs of a search run in shards (search's shard option, I/N for I from 1 "
     "to N) into what the whole search writes, in JSON or, given the matrix file, as text.",
     "0 when merged, 1 when the output could not be written, 2 for a usage error, a shard "
     "that is missing, repeated, of another matrix or count, truncated or not as search writes "
     "it, or a matrix file that is not the shards'.",
     AddMergeSubcommand},
}};

}  // namespace

std::span<const SubcommandInfo> Subcommands() {
  return kSubcommands;
}

CLI::App* AddSubcommandApp(CLI::App& app, const SubcommandInfo& info) {
  CLI::App* subcommand = app.add_subcommand(std::string(info.Name), std::string(info.Description));
  subcommand->footer("Exit status: " + std::string(info.ExitStatus));
  return subcommand;
}

}  // namespace tavrion
