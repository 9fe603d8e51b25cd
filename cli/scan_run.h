// One run of the engine from the command line: the data folder and key that
// every run of a call shares, and the engine set that runs jobs on them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/baseline.h"
#include "engine/result_list.h"
#include "engine/rule_file.h"
#include "engine/scan_explain.h"
#include "engine/scan_job.h"
#include "platform/errors.h"
#include "platform/host.h"
#include "platform/signature.h"
#include "streams/rule_bundle.h"
#include "streams/rule_key_setting.h"
#include "streams/secure_stream.h"
#include "text/text.h"

namespace solvix {
class CScanServices;
}

namespace solvix::cli {

struct RunOptions {
  std::string strData;
  std::string strLang;
  bool bJson = false;
  bool bQuiet = false;
  bool bVerbose = false;
  bool bExplain = false;
  bool bUnsignedRules = false;  // --unsigned-rules
};

struct RunOutcome {
  bool bStarted = false;
  bool bCompleted = false;
  LocalTime startTime;   // when the job started, on the local clock
  WString strLanguage;   // the language of the rows' descriptions
  std::vector<ResultRow> arrRows;
  bool bProductMissing = false;
  std::vector<UnusableFileNote> arrUnusable;
  // Troubles the scan could not judge, beside the rows; how the report
  // ended early (empty when it did not).
  std::vector<UnjudgedTrouble> arrUnjudged;
  WString strTruncation;
  // With the explainer on: every trouble the scan decided, line by line.
  std::optional<std::vector<ExplainedTrouble>> arrExplained;
  bool bUnsignedRules = false;  // the rules ran without their signature checked
  // With --baseline: what changed since the earlier result.
  std::optional<BaselineComparison> baseline;
};

// The "00" row a run lists when its first trouble file finds nothing.
bool IsPlaceholder(const ResultRow& row);

// How a call takes its data folder. A scan or a find carries out what the
// rules say, so it takes only a folder that matches its signed manifest
// under the program's key; a rule author takes the rules of his own machine
// as they stand (--unsigned-rules, with a warning), and a verify run, which
// only checks the rules' form, always does.
struct RulesTrust {
  enum class Mode { kSigned, kUnsignedByRequest, kUnsignedToVerify };
  Mode eMode = Mode::kSigned;
  P256PublicKey key;  // for kSigned
};

// What every run of one call shares.
struct RunSetup {
  CRuleBundle bundle;  // the data folder as the runs may read it
  CRunSettings settings;  // its settings file, read once through the bundle
  RuleFileKey key;
  // The rule files read once for every run of the call (a triage's); null:
  // each run reads them.
  std::shared_ptr<const CPreparedRules> pPreparedRules;
  WString strLanguage;  // the descriptions listed
  bool bUnsignedRules = false;  // taken unchecked at the user's request: the output says so
};

// The trust of the program's own key that a command of `kind` with `options`
// takes (the composition root's decision: the built-in key goes in here).
RulesTrust ChooseRulesTrust(const RunOptions& options, RunKind kind);

// The language whose descriptions are listed: `option` (--lang), else the
// language component's own choice.
WString ChooseLanguage(const std::string& option);

// The data folder, checked as `trust` says, its key and the language of
// `options`; nullopt after a message when the folder cannot be used.
std::optional<RunSetup> PrepareRun(const RunOptions& options, const RulesTrust& trust);

// What a caller hears of a running job.
struct RunHooks {
  std::function<void(const WString&)> onStatus;  // every status text; may be empty
  std::function<bool()> cancelRequested;         // polled while the job runs; may be empty
  bool bExplain = false;
  // The job runs on the calling thread, cancelled at its next status text
  // once cancelRequested says so; else on a thread of its own that the
  // caller's thread watches. A triage's workers run their jobs themselves:
  // a thread made and ended for each report costs more than a small
  // report's scan.
  bool bOnCallingThread = false;
  // A report scan's variables beside the report's own (a rule test's case).
  std::vector<std::pair<WString, WString>> arrVariables;
};

// One engine set: the check handlers over the data folder and, for report
// scans, the report reader with a work folder of its own (a new private
// folder, removed with all it holds when the set goes). Runs one job
// at a time; workers of one call each have their own, told apart by
// `worker`.
class CRunEngine {
 public:
  CRunEngine(const RunSetup& setup, RunKind kind, int worker = 0);
  ~CRunEngine();
  CRunEngine(const CRunEngine&) = delete;
  CRunEngine& operator=(const CRunEngine&) = delete;

  // kErrorSuccess once the handlers are registered and a report scan's work
  // folder is made; a set that is not ready must not run (its rules would
  // meet keywords that answer "unknown", or a report's documents would have
  // nowhere of the program's own to go).
  ErrorCode Ready() const;
  // Why the set is not ready, as the message says it.
  std::string DescribeNotReady() const;

  // Runs one job of the set's kind to its end.
  RunOutcome Run(const WString& input, const RunHooks& hooks);

 private:
  // Waits for a job on its own thread to end, cancelling it once the hooks
  // say so.
  static void WatchJob(CZ5ScanJob& job, const RunHooks& hooks);

  const RunSetup& m_setup;
  RunKind m_eKind;
  WString m_strWorkFolder;
  WString m_strRefusedKeyword;  // whose row could not be registered
  std::unique_ptr<CScanServices> m_pServices;
  ErrorCode m_nReady;
  ErrorCode m_nWorkFolderError = kErrorSuccess;
};

// The work folder of a report scan (or of a look inside a report), a new
// private folder of the program's own in the temporary folder; `worker`
// tells those of one call apart.
ErrorCode MakeWorkFolder(int worker, WString* made);

// A path from the command line in its absolute form, so that the folders a
// report scan derives from it do not depend on the current folder.
WString FullPathOf(const WString& path);

// Why `path` cannot be a report, told before a run (a mistyped path, a
// folder); nullopt when a file is there. A file that is there but no report
// is told by the run itself.
std::optional<std::string> ReportPathProblem(const WString& path);

}  // namespace solvix::cli
