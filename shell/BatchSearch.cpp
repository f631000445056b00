// tavrion-batch search: not built yet.
#include <cstdio>

#include "BatchSubcommand.h"

namespace tavrion {

BatchSubcommand AddSearchSubcommand(CLI::App& app) {
  BatchSubcommand subcommand;
  subcommand.App = app.add_subcommand("search", "(not built yet)");
  subcommand.Run = [] {
    std::fputs("tavrion-batch: search is not built yet\n", stderr);
    return kExitUsage;
  };
  return subcommand;
}

}  // namespace tavrion
