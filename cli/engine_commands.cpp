// solvix-cli find | verify | scan: the runs of the main window without a
// window. The rows are the ones the main window would list; status texts are
// progress on stderr (see CStatusLine); Ctrl+C cancels the job through its
// cancel flag.
#include <algorithm>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "checks/scan_services.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "engine/engine_services.h"
#include "engine/result_list.h"
#include "engine/scan_explain.h"
#include "lang/language.h"
#include "platform/console.h"
#include "platform/folder.h"
#include "platform/host.h"
#include "platform/interrupt.h"
#include "platform/path_info.h"
#include "platform/shell_folders.h"
#include "platform/system_helpers.h"
#include "platform/user_language.h"
#include "report/report_source.h"

namespace solvix::cli {

namespace {

struct RunOptions {
  std::string strData;
  std::string strLang;
  bool bJson = false;
  bool bQuiet = false;
  bool bVerbose = false;
  bool bExplain = false;
};

// Columns a character takes on a terminal: two for the wide East Asian ones
// (Hangul above all), one for the rest.
int ColumnsOf(char16_t c) {
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                    (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6);
  return wide ? 2 : 1;
}

// Where a run's status texts go on stderr: nowhere, a line each, or one
// line on a terminal that every new text rewrites. A run shows about a
// hundred of them; as lines they would bury its result.
class CStatusLine {
 public:
  enum class Mode { kOff, kLines, kRewrite };

  CStatusLine(const RunOptions& options, int terminalColumns) : m_nColumns(terminalColumns) {
    if (options.bVerbose) {
      m_eMode = Mode::kLines;
    } else if (!options.bQuiet && terminalColumns > 0) {
      m_eMode = Mode::kRewrite;
    }
  }

  void Show(const WString& text) {
    if (m_eMode == Mode::kLines) WriteStderr(ToUtf8(text) + "\n");
    if (m_eMode != Mode::kRewrite) return;
    // The text stays short of the last column, so the terminal never wraps
    // it onto a second line that a carriage return could not reach.
    WString fit;
    int width = 0;
    for (const char16_t c : text) {
      if (width + ColumnsOf(c) > m_nColumns - 1) break;
      width += ColumnsOf(c);
      fit.push_back(c);
    }
    const int cover = std::max(0, m_nShown - width);
    WriteStderr("\r" + ToUtf8(fit) + std::string(static_cast<std::size_t>(cover), ' '));
    m_nShown = std::max(m_nShown, width);
  }

  // Leaves the terminal's line empty for what the run prints next.
  void Finish() {
    if (m_eMode == Mode::kRewrite && m_nShown > 0) {
      WriteStderr("\r" + std::string(static_cast<std::size_t>(m_nShown), ' ') + "\r");
    }
    m_nShown = 0;
  }

 private:
  Mode m_eMode = Mode::kOff;
  int m_nColumns;
  int m_nShown = 0;  // columns the line holds
};

struct RunOutcome {
  bool bCompleted = false;
  std::vector<ResultRow> arrRows;
  bool bProductMissing = false;
  std::vector<UnusableFileNote> arrUnusable;
  // With --explain: every trouble the scan decided, line by line.
  std::optional<std::vector<ExplainedTrouble>> arrExplained;
};

bool IsPlaceholder(const ResultRow& row) {
  return row.m_strId == kNoTroubleId && row.m_strDescription == kNoTroubleDescription && !row.m_strDetail;
}

// The language whose descriptions are listed: --lang, else the language
// component's own choice.
WString ChooseLanguage(const std::string& option) {
  auto probe = CreateSystemLanguageProbe();
  CLanguage language(probe.get());
  std::optional<WStringView> code;
  const WString wanted = FromUtf8(option);
  if (!option.empty()) code = wanted;
  language.InitLanguage(code, std::nullopt, kLangStartupFlags);
  return language.GetLanguageCode();
}

// The work folder of a report scan: the report reader puts the documents it
// extracts below it. Made afresh for the run, the program's own (see
// RecreatePrivateFolder), and removed with everything in it when the run is
// over.
class CRunWorkFolder {
 public:
  CRunWorkFolder() {
    WString temp;
    if (CreateSystemShellFolders()->GetTempFolder(&temp) != kErrorSuccess) return;
    m_strPath = Format(u"%s\\SolvixCli%d", TrimRightChars(temp, u"\\/"), CurrentProcessId());
    RecreatePrivateFolder(m_strPath);
  }
  ~CRunWorkFolder() {
    if (!m_strPath.empty()) DeleteFolderTree(m_strPath);
  }
  CRunWorkFolder(const CRunWorkFolder&) = delete;
  CRunWorkFolder& operator=(const CRunWorkFolder&) = delete;

  const WString& Path() const { return m_strPath; }

 private:
  WString m_strPath;
};

// A path from the command line in its absolute form, so that the folders a
// report scan derives from it do not depend on the current folder.
WString FullPathOf(const WString& path) {
  WString full;
  return GetFullPath(path, &full) == kErrorSuccess ? full : path;
}

// Runs one job to its end on the data folder; nullopt (after a message) when
// the folder cannot be used.
std::optional<RunOutcome> RunJob(const RunOptions& options, RunKind kind, const WString& input) {
  if (options.bQuiet && options.bVerbose) {
    PrintError("--quiet and --verbose exclude each other");
    return std::nullopt;
  }
  const WString dataFolder = ResolveDataFolder(options.strData);
  FileStatus status;
  if (GetFileStatus(dataFolder, &status) != kErrorSuccess || !status.IsDirectory()) {
    PrintError("no data folder " + ToUtf8(dataFolder) + " (give --data DIR)");
    return std::nullopt;
  }
  RuleFileKey key;
  std::string message;
  if (!ResolveRuleFileKey("", false, dataFolder, &key, &message)) {
    PrintError(message);
    return std::nullopt;
  }

  CScanServices services(dataFolder, key, nullptr);
  if (const ErrorCode error = services.RegisterChecks(); error != kErrorSuccess) {
    PrintError("the check handlers cannot be registered (error " + std::to_string(error) + ")");
    return std::nullopt;
  }
  // Report scans read the report with the labels of the data folder's
  // settings file.
  std::optional<CRunWorkFolder> workFolder;
  if (kind == RunKind::kReport) {
    workFolder.emplace();
    services.EnableReports(QrnReportSetup{SettingsFilePath(FullPathOf(dataFolder)), workFolder->Path()});
  }
  CResultList list(ChooseLanguage(options.strLang));
  CStatusLine statusLine(options, StderrTerminalColumns());
  list.SetStatusObserver([&statusLine](const WString& text) { statusLine.Show(text); });

  std::unique_ptr<CZ5ScanJob> job = services.Engine().CreateJob(&list, kind, input);
  list.AttachCancelFlag(&job->CancelFlag());
  CScanExplainer explainer;
  if (options.bExplain) job->SetObserver(&explainer);
  WatchInterrupt();
  if (!job->Start()) {
    PrintError("the scan job cannot be started");
    return RunOutcome{};
  }
  while (!job->DoneEvent().WaitFor(std::chrono::milliseconds(100))) {
    if (InterruptRequested() && !job->IsCancelled()) {
      job->SetCancel();
      job->RunEvent().Set();
    }
  }
  job->Join();
  statusLine.Finish();

  RunOutcome outcome;
  outcome.bCompleted = !job->IsCancelled();
  outcome.arrRows = list.Rows();
  outcome.bProductMissing = list.IsProductMissing();
  outcome.arrUnusable = list.UnusableFiles();
  if (options.bExplain) outcome.arrExplained = explainer.Troubles();
  return outcome;
}

using Json = nlohmann::ordered_json;

Json ExplainJson(const std::vector<ExplainedTrouble>& troubles) {
  Json out = Json::array();
  for (const ExplainedTrouble& trouble : troubles) {
    Json lines = Json::array();
    for (const ExplainedLine& line : trouble.m_arrLines) {
      lines.push_back({{"line", line.m_nLine},
                       {"keyword", ToUtf8(line.m_strKeyword)},
                       {"params", ToUtf8(line.m_strParams)},
                       {"expanded", line.m_bExpanded ? Json(ToUtf8(line.m_strExpanded)) : Json()},
                       {"result", line.m_nResult},
                       {"resultName", ToUtf8(ErrorCodeName(line.m_nResult))},
                       {"gated", line.m_bGated},
                       {"finished", line.m_bFinished},
                       {"and", line.m_nAnd},
                       {"or", line.m_nOr}});
    }
    out.push_back({{"id", ToUtf8(trouble.m_strId)},
                   {"product", ToUtf8(trouble.m_strProduct)},
                   {"file", ToUtf8(PathFileName(trouble.m_strFile))},
                   {"lines", lines},
                   {"found", trouble.m_bFound},
                   {"reason", ToUtf8(trouble.m_strReason)}});
  }
  return out;
}

std::string ExplainText(const std::vector<ExplainedTrouble>& troubles) {
  std::string text;
  for (const ExplainedTrouble& trouble : troubles) {
    text += "\n" + ToUtf8(trouble.m_strId) + " (product " + ToUtf8(trouble.m_strProduct) + ", " +
            ToUtf8(PathFileName(trouble.m_strFile)) + ")\n";
    for (const ExplainedLine& line : trouble.m_arrLines) {
      text += "  line " + std::to_string(line.m_nLine) + ": " + ToUtf8(line.m_strKeyword) + "=" +
              ToUtf8(line.m_strParams) + "\n";
      if (!line.m_bExpanded) {
        text += "    expanded: (an unbalanced percent sign empties the string)\n";
      } else if (line.m_strExpanded != line.m_strParams) {
        text += "    expanded: " + ToUtf8(line.m_strExpanded) + "\n";
      }
      text += "    result " + std::to_string(line.m_nResult) + " (" + ToUtf8(ErrorCodeName(line.m_nResult)) +
              "), AND " + std::to_string(line.m_nAnd) + ", OR " + std::to_string(line.m_nOr);
      if (line.m_bFinished) text += ", finished";
      if (line.m_bGated) text += ", skipped by the entry gates";
      text += "\n";
    }
    text += "  " + ToUtf8(trouble.m_strReason) + "\n";
  }
  return text;
}

void PrintRows(const RunOutcome& outcome, bool json) {
  if (json) {
    Json rows = Json::array();
    for (const ResultRow& row : outcome.arrRows) {
      rows.push_back({{"id", ToUtf8(row.m_strId)},
                      {"description", ToUtf8(row.m_strDescription)},
                      {"detail", row.m_strDetail ? Json(ToUtf8(*row.m_strDetail)) : Json()}});
    }
    Json result{{"rows", rows}, {"productMissing", outcome.bProductMissing}};
    if (outcome.arrExplained) result["explain"] = ExplainJson(*outcome.arrExplained);
    WriteStdout(result.dump() + "\n");
    return;
  }
  std::size_t width = 2;
  for (const ResultRow& row : outcome.arrRows) width = std::max(width, row.m_strId.size());
  auto line = [width](const WString& id, const WString& description) {
    return ToUtf8(id) + std::string(width - id.size() + 2, ' ') + ToUtf8(description) + "\n";
  };
  std::string table = line(u"Id", u"Description");
  for (const ResultRow& row : outcome.arrRows) table += line(row.m_strId, row.m_strDescription);
  if (outcome.bProductMissing) table += "(the guarded product was not found)\n";
  if (outcome.arrExplained) table += ExplainText(*outcome.arrExplained);
  WriteStdout(table);
}

std::string DescribeUnusableFile(const UnusableFileNote& note) {
  const std::string path = ToUtf8(note.m_strPath);
  if (note.m_eKind == UnusableFile::kRuleFile) {
    return path + ": cannot be deciphered to its end (the FileKey is wrong or the file is damaged)";
  }
  if (note.m_nError == kErrorBadFormat) return path + ": not a system report";
  return DescribeFileError(note.m_nError, note.m_strPath);
}

// Exit status of a finished run: 1 when it listed any row that counts.
int Finish(const std::optional<RunOutcome>& outcome, bool json, bool rowsCount) {
  if (!outcome) return kExitUsage;
  if (!outcome->bCompleted) {
    PrintError("cancelled");
    return kExitFailure;
  }
  PrintRows(*outcome, json);
  // Whatever the rows say, a file the run could not use makes them no verdict.
  for (const UnusableFileNote& note : outcome->arrUnusable) PrintError(DescribeUnusableFile(note));
  if (!outcome->arrUnusable.empty()) return kExitFailure;
  if (!rowsCount) return kExitOk;
  for (const ResultRow& row : outcome->arrRows) {
    if (!IsPlaceholder(row)) return kExitFound;
  }
  return kExitOk;
}

void AddDataOptions(CLI::App* command, RunOptions& options, bool withLang) {
  command->add_option("--data", options.strData, "the folder with product.db, Troubles\\ and Solvara.ini");
  if (withLang) command->add_option("--lang", options.strLang, "the language whose descriptions are listed");
  command->add_flag("--json", options.bJson, "one JSON object instead of a table");
  command->add_flag("--quiet", options.bQuiet, "no status texts (on a terminal they rewrite one line of stderr)");
  command->add_flag("--verbose", options.bVerbose, "every status text on a line of its own on stderr");
}

}  // namespace

void RegisterEngineCommands(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<RunOptions>();
  auto text = std::make_shared<std::string>();
  auto report = std::make_shared<std::string>();

  CLI::App* find = app.add_subcommand("find", "list the troubles whose identifier or description contains TEXT");
  find->add_option("TEXT", *text, "the text to look for (empty lists every trouble)")->required();
  AddDataOptions(find, *options, true);
  find->callback([options, text, &exitCode] {
    exitCode = Finish(RunJob(*options, RunKind::kFind, FromUtf8(*text)), options->bJson, false);
  });

  CLI::App* verify = app.add_subcommand("verify", "list the badly formed lines of the rule files");
  AddDataOptions(verify, *options, false);
  verify->callback([options, &exitCode] {
    exitCode = Finish(RunJob(*options, RunKind::kVerify, WString()), options->bJson, true);
  });

  CLI::App* scan = app.add_subcommand("scan", "scan this computer (Windows) or a system report for troubles");
  scan->add_option("--report", *report, "a system report (.qrp) to scan instead of this computer");
  scan->add_flag("--explain", options->bExplain,
                 "after the rows, every trouble line by line: codes, flags and why it was found or not");
  AddDataOptions(scan, *options, true);
  scan->callback([options, report, &exitCode] {
    if (!report->empty()) {
      const WString path = FullPathOf(ArgPath(*report));
      // A mistyped path is told before the run; a file that is there but no
      // report is told by the run itself.
      FileStatus status;
      if (const ErrorCode error = GetFileStatus(path, &status); error != kErrorSuccess) {
        PrintError(DescribeFileError(error, path));
        exitCode = kExitFailure;
        return;
      }
      if (status.IsDirectory()) {
        PrintError(ToUtf8(path) + ": a folder, not a report file");
        exitCode = kExitFailure;
        return;
      }
      exitCode = Finish(RunJob(*options, RunKind::kReport, path), options->bJson, true);
      return;
    }
#ifndef _WIN32
    PrintError("a live scan needs Windows; on this system use --report FILE");
    exitCode = kExitUsage;
#else
    exitCode = Finish(RunJob(*options, RunKind::kLive, WString()), options->bJson, true);
#endif
  });
}

}  // namespace solvix::cli
