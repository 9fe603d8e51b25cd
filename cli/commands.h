// Command families of solvix-cli. Each Register* function adds its
// subcommands to the application; main.cpp calls them all.
#pragma once

#include <CLI/CLI.hpp>

namespace solvix::cli {

struct RunOptions;

// Exit codes shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFound = 1;    // a run that listed troubles or bad lines
inline constexpr int kExitUsage = 2;    // bad arguments, unusable data folder
inline constexpr int kExitFailure = 3;  // the work itself failed (file missing, not decipherable, ...)
inline constexpr const char* kExitCodesHelp =
    "Exit codes:\n"
    "  0  nothing listed\n"
    "  1  troubles or bad lines listed\n"
    "  2  usage error, or a data folder that cannot be used\n"
    "  3  the work failed (a file missing, not deciphered, not a report, ...)\n";

// Every Register* function adds its subcommands to `app`; a subcommand's
// callback stores its exit status in `exitCode`.
void RegisterRulesCommands(CLI::App& app, int& exitCode);
// rules lint: plain rule text checked without a computer (cli/lint_command.cpp).
void AddLintCommand(CLI::App* rules, int& exitCode);
// rules test: test cases over the plain rules of a folder (cli/rules_test_command.cpp).
void AddRulesTestCommand(CLI::App* rules, int& exitCode);
// find, verify, scan: the engine's runs (cli/engine_commands.cpp).
void RegisterEngineCommands(CLI::App& app, int& exitCode);
// report show, report query: a look inside a report (cli/report_commands.cpp).
void RegisterReportCommands(CLI::App& app, int& exitCode);
// --unsigned-rules, for a command that takes the data folder's rules or settings.
void AddUnsignedRulesOption(CLI::App* command, RunOptions& options);

}  // namespace solvix::cli
