#include <cstdio>

#include "cli/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"solvix-cli: scans, finds, verify runs and rule-file tools of Solvix"};
  app.require_subcommand(1);
  int exitCode = solvix::cli::kExitOk;
  solvix::cli::RegisterRulesCommands(app, exitCode);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int rc = app.exit(e);
    return rc == 0 ? 0 : solvix::cli::kExitUsage;
  }
  return exitCode;
}
