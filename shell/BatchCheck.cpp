// tavrion-batch check: not built yet.
#include <cstdio>

#include "BatchSubcommand.h"

namespace tavrion {

BatchSubcommand AddCheckSubcommand(CLI::App& app) {
  BatchSubcommand subcommand;
  subcommand.App = app.add_subcommand("check", "(not built yet)");
  subcommand.Run = [] {
    std::fputs("tavrion-batch: check is not built yet\n", stderr);
    return kExitUsage;
  };
  return subcommand;
}

}  // namespace tavrion
