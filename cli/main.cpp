#include <string>
#include <vector>

#include "cli/commands.h"
#include "platform/console.h"
#include "platform/system_helpers.h"
#include "version.h"

int main(int argc, char** argv) {
  // Before anything can load a DLL by name.
  solvix::RestrictDllSearchToSystem32();
  CLI::App app{"solvix-cli: scans, finds, verify runs and rule-file tools of Solvix"};
  app.require_subcommand(1);
  // The version and build text that Solvix.exe's title shows.
  app.set_version_flag("--version,-V", "solvix-cli " SX_VERSION_TEXT " Build " SX_BUILD_TEXT);
  // Paths may begin with a slash (Wine passes Unix paths as they are): never options.
  app.allow_windows_style_options(false);
  solvix::PrepareConsoleOutput();
  int exitCode = solvix::cli::kExitOk;
  solvix::cli::RegisterRulesCommands(app, exitCode);
  solvix::cli::RegisterEngineCommands(app, exitCode);
  solvix::cli::RegisterReportCommands(app, exitCode);
  app.footer(solvix::cli::kExitCodesHelp);
  for (CLI::App* command : app.get_subcommands({})) {
    if (command->get_footer().empty()) command->footer(solvix::cli::kExitCodesHelp);
  }
  try {
    std::vector<std::string> args = solvix::Utf8Arguments(argc, argv);
    // CLI11 takes the arguments in reverse order, without the program name.
    if (args.empty()) args.emplace_back("solvix-cli");
    std::vector<std::string> reversed(args.rbegin(), args.rend() - 1);
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    const int rc = app.exit(e);
    return rc == 0 ? 0 : solvix::cli::kExitUsage;
  }
  return exitCode;
}
