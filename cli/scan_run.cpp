/*
 * Turns command-line options into one checked setup and runs scan jobs on it. PrepareRun opens the
 * data folder under the trust picked by ChooseRulesTrust and gathers settings, key and language
 * into a RunSetup, which each CRunEngine then holds by reference. Ready() has to succeed before
 * Run(), which builds a fresh result list and job per call, runs the job on the caller's thread or
 * its own, and copies the list into a RunOutcome. A cancel passes from the hooks into the job and
 * comes back as an outcome that started but did not complete.
 */
#include "cli/scan_run.h"

#include <chrono>

#include "checks/scan_services.h"
#include "cli/cli_common.h"
#include "cli/scan_output.h"
#include "engine/rule_file.h"
#include "engine/engine_services.h"
#include "lang/language.h"
#include "platform/folder.h"
#include "platform/path_info.h"
#include "platform/registry.h"
#include "platform/shell_folders.h"
#include "platform/system_helpers.h"
#include "platform/user_language.h"
#include "report/report_source.h"
#include "streams/built_in_rules_key.h"

namespace solvix::cli {

// All three parts must match: a row with the same id but another description, or with a detail,
// still counts as a trouble.
bool IsPlaceholder(const ResultRow& row) {
  return row.m_strId == kNoTroubleId && row.m_strDescription == kNoTroubleDescription && !row.m_strDetail;
}

// The work folder of a report scan, a new one of the program's own: the
// report reader puts the documents it extracts below it. Its usual name is
// easy to guess; whatever someone put there is left alone and another name
// taken.
ErrorCode MakeWorkFolder(int worker, WString* made) {
  WString temp;
  if (const ErrorCode error = CreateSystemShellFolders()->GetTempFolder(&temp); error != kErrorSuccess) return error;
  // Process 1234 gets SolvixCli1234 for worker 0 and SolvixCli1234-2 for worker 2, so the engines
  // of one call ask for different names.
  WString name = Format(u"SolvixCli%d", CurrentProcessId());
  if (worker > 0) name += Format(u"-%d", worker);
  return CreateOwnPrivateFolder(TrimRightChars(temp, u"\\/"), name, made);
}

WString ChooseLanguage(const std::string& option) {
  // The probe is built on the registry and the language on the probe; declared in this order, they
  // are destroyed in reverse, each before what it was built on.
  const std::unique_ptr<IRegistry> registry = CreateSystemRegistry();
  auto probe = CreateSystemLanguageProbe(*registry);
  CLanguage language(probe.get());
  std::optional<WStringView> code;
  // `code` is only a view into this string, so the string has to live until InitLanguage returns.
  // An empty option leaves `code` unset, which is not the same as passing an empty code.
  const WString wanted = FromUtf8(option);
  if (!option.empty()) code = wanted;
  language.InitLanguage(code, std::nullopt, kLangStartupFlags);
  return language.GetLanguageCode();
}

// When the path cannot be resolved it comes back as given, so the caller still has something to
// open or to name in a message.
WString FullPathOf(const WString& path) {
  WString full;
  return GetFullPath(path, &full) == kErrorSuccess ? full : path;
}

std::optional<std::string> ReportPathProblem(const WString& path) {
  FileStatus status;
  if (const ErrorCode error = GetFileStatus(path, &status); error != kErrorSuccess) {
    return DescribeFileError(error, path);
  }
  if (status.IsDirectory()) return ShownPath(path) + ": a folder, not a report file";
  return std::nullopt;
}

// Verify is tested first, so it wins over --unsigned-rules: such a run prints no warning and its
// setup is not marked unsigned. The key is filled in only for the signed mode.
RulesTrust ChooseRulesTrust(const RunOptions& options, RunKind kind) {
  RulesTrust trust;
  if (kind == RunKind::kVerify) {
    trust.eMode = RulesTrust::Mode::kUnsignedToVerify;
  } else if (options.bUnsignedRules) {
    trust.eMode = RulesTrust::Mode::kUnsignedByRequest;
  } else {
    trust.key = BuiltInRulesKey();
  }
  return trust;
}

// The steps build on each other: the trust check yields the bundle, and the settings, the key and
// the trouble file are all looked up through that bundle. A failing step prints its own message,
// so callers need add none.
std::optional<RunSetup> PrepareRun(const RunOptions& options, const RulesTrust& trust) {
  if (options.bQuiet && options.bVerbose) {
    PrintError("--quiet and --verbose exclude each other");
    return std::nullopt;
  }
  RunSetup setup;
  const WString folder = ResolveDataFolder(options.strData);
  FileStatus status;
  if (GetFileStatus(folder, &status) != kErrorSuccess || !status.IsDirectory()) {
    PrintError("no data folder " + ShownPath(folder) + " (give --data DIR)");
    return std::nullopt;
  }
  switch (trust.eMode) {
    case RulesTrust::Mode::kSigned:
      if (const BundleCheck check = CRuleBundle::OpenSigned(folder, trust.key, &setup.bundle); !check.Ok()) {
        PrintError("the rules of " + ShownPath(folder) + " are refused: " + check.Message() +
                   " (rule authors scan rules of their own with --unsigned-rules)");
        return std::nullopt;
      }
      break;
    case RulesTrust::Mode::kUnsignedByRequest:
      PrintError("warning: --unsigned-rules: the rules of " + ShownPath(folder) +
                 " are carried out without checking who wrote them");
      setup.bundle = CRuleBundle::Unsigned(folder);
      setup.bUnsignedRules = true;
      break;
    case RulesTrust::Mode::kUnsignedToVerify: setup.bundle = CRuleBundle::Unsigned(folder); break;
  }
  setup.settings = CRunSettings::Read(setup.bundle);
  std::string message;
  if (!ResolveRuleFileKey("", false, setup.bundle, setup.settings, &setup.key, &message)) {
    PrintError(message);
    return std::nullopt;
  }
  // Without a trouble file every run lists nothing, which would read as a
  // clean computer: the folder is no data folder to run on.
  const WString troubles = folder + u"\\" + WString(kTroublesFolderName);
  if (const ErrorCode error = FindTroubleFile(setup.bundle); error != kErrorSuccess) {
    PrintError(DescribeUnusableFile(UnusableFileNote{UnusableFile::kTroublesFolder, troubles, error}));
    return std::nullopt;
  }
  setup.strLanguage = ChooseLanguage(options.strLang);
  return setup;
}

// The initialisers run in the order the members are declared: RegisterChecks needs m_pServices and
// writes m_strRefusedKeyword, so both must stay declared before m_nReady. `setup` is kept by
// reference and must outlive the engine.
CRunEngine::CRunEngine(const RunSetup& setup, RunKind kind, int worker)
    : m_setup(setup),
      m_eKind(kind),
      m_pServices(std::make_unique<CScanServices>(setup.bundle, setup.key, nullptr, setup.settings)),
      m_nReady(m_pServices->RegisterChecks(&m_strRefusedKeyword)) {
  m_pServices->Engine().Env().m_pPreparedRules = setup.pPreparedRules;
  // Report scans read the report with the labels of the data folder's
  // settings file.
  if (kind == RunKind::kReport) {
    // A failure is only remembered here, since a constructor has no result to return; Ready()
    // hands it out.
    m_nWorkFolderError = MakeWorkFolder(worker, &m_strWorkFolder);
    m_pServices->EnableReports(QrnReportSetup{SettingsFilePath(FullPathOf(setup.bundle.Folder())), m_strWorkFolder});
  }
}

// A registration error takes precedence over a work folder error, and DescribeNotReady tests in
// the same order so that the message fits the code. Outside report scans the folder error stays
// kErrorSuccess.
ErrorCode CRunEngine::Ready() const { return m_nReady != kErrorSuccess ? m_nReady : m_nWorkFolderError; }

std::string CRunEngine::DescribeNotReady() const {
  if (m_nReady != kErrorSuccess) {
    return "the check handlers cannot be registered (error " + std::to_string(m_nReady) + " at the keyword " +
           ToUtf8(m_strRefusedKeyword) + ")";
  }
  return "no work folder of its own can be made in the temporary folder (error " +
         std::to_string(m_nWorkFolderError) + ")";
}

CRunEngine::~CRunEngine() {
  // The reader lets go of the last report before its folder goes.
  m_pServices.reset();
  // The name is empty when no work folder was made, and then there is nothing to delete.
  if (!m_strWorkFolder.empty()) DeleteFolderTree(m_strWorkFolder);
}

// The list is declared before the job that fills it and so outlives it. The observers capture
// `hooks` by reference, which holds because the job has ended by the time this returns.
RunOutcome CRunEngine::Run(const WString& input, const RunHooks& hooks) {
  CResultList list(m_setup.strLanguage);
  std::unique_ptr<CZ5ScanJob> job = m_pServices->Engine().CreateJob(&list, m_eKind, input);
  CZ5ScanJob* const running = job.get();
  if (hooks.bOnCallingThread) {
    list.SetStatusObserver([&hooks, running](const WString& text) {
      // The cancel is set before the text is passed on, so it does not wait for the caller's
      // status handler.
      if (hooks.cancelRequested && hooks.cancelRequested()) running->SetCancel();
      if (hooks.onStatus) hooks.onStatus(text);
    });
  } else if (hooks.onStatus) {
    list.SetStatusObserver(hooks.onStatus);
  }
  list.AttachCancelFlag(&job->CancelFlag());
  // On the calling thread nobody else can tell the job while it reads a
  // report; it asks the hooks itself then.
  if (hooks.bOnCallingThread) job->SetCancelPoll(hooks.cancelRequested);
  CScanExplainer explainer;
  if (hooks.bExplain) job->SetObserver(&explainer);
  job->SetExtraVariables(hooks.arrVariables);
  RunOutcome outcome;
  outcome.strLanguage = m_setup.strLanguage;
  outcome.bUnsignedRules = m_setup.bUnsignedRules;
  outcome.startTime = LocalTimeNow();
  if (hooks.bOnCallingThread) {
    outcome.bStarted = true;
    job->Run();
  } else {
    // A job that cannot start leaves bStarted and bCompleted false and the rows empty; only the
    // language, the rules flag and the start time are filled in.
    if (!job->Start()) return outcome;
    outcome.bStarted = true;
    WatchJob(*job, hooks);
  }
  // Rows are copied even after a cancel and may then be partial, so callers check bCompleted
  // before using them, as ScanReport does.
  outcome.bCompleted = !job->IsCancelled();
  outcome.arrRows = list.Rows();
  outcome.bProductMissing = list.IsProductMissing();
  outcome.arrUnusable = list.UnusableFiles();
  outcome.arrUnjudged = list.Unjudged();
  outcome.strTruncation = list.Truncation();
  // Left unset unless asked for, which keeps "not explained" apart from an explanation that lists
  // nothing.
  if (hooks.bExplain) outcome.arrExplained = explainer.Troubles();
  return outcome;
}

void CRunEngine::WatchJob(CZ5ScanJob& job, const RunHooks& hooks) {
  // Each wait lasts at most 100 ms, so that is about how long a cancel request can go unnoticed.
  // The loop goes on after a cancel until the job reports that it is done.
  while (!job.DoneEvent().WaitFor(std::chrono::milliseconds(100))) {
    if (hooks.cancelRequested && hooks.cancelRequested() && !job.IsCancelled()) {
      job.SetCancel();
      // Set after the cancel flag, so a job waiting on this event wakes with the flag already up.
      // The IsCancelled test above keeps both steps from being repeated on every round.
      job.RunEvent().Set();
    }
  }
  // The done event does not prove that the thread has ended; joining it makes sure of that before
  // Run reads the list.
  job.Join();
}

}  // namespace solvix::cli
