// solvix-cli report show|query: a look inside a system report, for support
// engineers and rule authors: what the reader made of it, and one question
// of it as a check asks it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/report_look.h"
#include "cli/scan_run.h"
#include "platform/console.h"

namespace solvix::cli {

namespace {

struct ReportArgs {
  RunOptions options;
  std::string strFile;
  std::string strSection;
  bool bJson = false;
  std::vector<std::string> arrQuestion;
};

// The data folder's labels read the report, as a scan reads it. The exit
// code when the report cannot be looked at, else nullopt and *report open.
std::optional<int> OpenLooked(const ReportArgs& args, std::unique_ptr<CLookedReport>* report) {
  const std::optional<RunSetup> setup = PrepareRun(args.options, ChooseRulesTrust(args.options, RunKind::kReport));
  if (!setup) return kExitUsage;
  *report = std::make_unique<CLookedReport>(*setup);
  std::string message;
  if (!(*report)->Open(ArgPath(args.strFile), &message)) {
    PrintError(message);
    return kExitFailure;
  }
  return std::nullopt;
}

int Show(const ReportArgs& args) {
  std::optional<std::size_t> section;
  if (!args.strSection.empty()) {
    section = ShownSectionByName(args.strSection);
    if (!section) {
      PrintError("no section \"" + args.strSection + "\"; the sections: " + ShownSectionNames());
      return kExitUsage;
    }
  }
  std::unique_ptr<CLookedReport> report;
  if (const std::optional<int> failed = OpenLooked(args, &report)) return *failed;
  WriteReportLook(report->Reader(), ArgPath(args.strFile), section, args.bJson, WriteStdout);
  return kExitOk;
}

void PrintAnswerError(const QueryAnswer& answer) {
  if (!answer.strError.empty()) PrintError(answer.strError + (answer.bListKinds ? "; the kinds:" : ""));
  // Our own text, lines of it.
  if (answer.bListKinds) WriteStderr(QueryKinds());
}

int Query(const ReportArgs& args) {
  // A question that cannot be asked is told before the report is read.
  if (const std::optional<QueryAnswer> problem = QueryUsageProblem(args.arrQuestion)) {
    PrintAnswerError(*problem);
    return problem->nExitCode;
  }
  std::unique_ptr<CLookedReport> report;
  if (const std::optional<int> failed = OpenLooked(args, &report)) return *failed;
  const QueryAnswer answer = AnswerQuery(report->Reader(), args.arrQuestion);
  WriteStdout(answer.strOut);
  PrintAnswerError(answer);
  return answer.nExitCode;
}

void AddReportOptions(CLI::App* command, ReportArgs& args) {
  command->add_option("FILE", args.strFile, "the system report (.qrp)")->required();
  command->add_option("--data", args.options.strData, "the folder whose Solvara.ini names the report's labels");
  AddUnsignedRulesOption(command, args.options);
}

}  // namespace

void RegisterReportCommands(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<ReportArgs>();
  CLI::App* report = app.add_subcommand("report", "a look inside a system report");
  report->require_subcommand(1);

  CLI::App* show = report->add_subcommand(
      "show", "what the reader made of a report: header, sections and their rows, what it skipped, how it ended");
  AddReportOptions(show, *args);
  show->add_option("--section", args->strSection, "also list this section's rows as the tables hold them (" +
                                                      ShownSectionNames() + ")");
  show->add_flag("--json", args->bJson, "one JSON object instead of text");
  show->callback([args, &exitCode] { exitCode = Show(*args); });
  show->footer(
      "Exit codes:\n  0  shown (a truncated report too: \"ended\" says how it was cut)\n  2  usage error, an unknown section\n"
      "  3  the report cannot be read (missing, no report, beyond its bounds, ...)\n");

  CLI::App* query = report->add_subcommand("query", "answer one question of a report as a check asks it");
  AddReportOptions(query, *args);
  query->add_option("KIND KEY...", args->arrQuestion, "the question (variables are not expanded):\n" + QueryKinds());
  query->callback([args, &exitCode] { exitCode = Query(*args); });
  query->footer(
      "Exit codes:\n  0  answered\n  2  usage error, an unknown kind of question\n"
      "  3  the report cannot be read, or cannot tell (a section missing or cut)\n");
}

}  // namespace solvix::cli
