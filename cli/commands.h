// Command families of solvix-cli. Each Register* function adds its
// subcommands to the application; main.cpp calls them all.
#pragma once

#include <CLI/CLI.hpp>

namespace solvix::cli {

// Exit codes shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFound = 1;    // a run that listed troubles or bad lines
inline constexpr int kExitUsage = 2;    // bad arguments, unusable data folder
inline constexpr int kExitFailure = 3;  // the work itself failed (file missing, not decipherable, ...)

// Every Register* function adds its subcommands to `app`; a subcommand's
// callback stores its exit status in `exitCode`.
void RegisterRulesCommands(CLI::App& app, int& exitCode);
// find, verify, scan: the engine's runs (cli/engine_commands.cpp).
void RegisterEngineCommands(CLI::App& app, int& exitCode);

}  // namespace solvix::cli
