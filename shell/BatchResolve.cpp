// tavrion-batch resolve: not built yet.
#include <cstdio>

#include "BatchSubcommand.h"

namespace tavrion {

BatchSubcommand AddResolveSubcommand(CLI::App& app) {
  BatchSubcommand subcommand;
  subcommand.App = app.add_subcommand("resolve", "(not built yet)");
  subcommand.Run = [] {
    std::fputs("tavrion-batch: resolve is not built yet\n", stderr);
    return kExitUsage;
  };
  return subcommand;
}

}  // namespace tavrion
