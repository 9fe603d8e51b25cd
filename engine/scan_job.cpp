#include "engine/scan_job.h"

#include <exception>
#include <iterator>

#include "engine/keyword_registry.h"
#include "engine/product_mgr.h"
#include "engine/rule_file.h"
#include "engine/variable_mgr.h"
#include "platform/folder.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "platform/shell_folders.h"
#include "platform/system_helpers.h"
#include "streams/rule_key_setting.h"
#include "trace/trace.h"

namespace solvix {

namespace {

constexpr WStringView kKeywordId = u"id";
constexpr WStringView kKeywordProduct = u"product";
constexpr WStringView kKeywordDescription = u"description";
constexpr WStringView kKeywordInstallPath = u"installpath";

WString WithoutTrailingBackslashes(WString path) {
  while (!path.empty() && path.back() == u'\\') path.pop_back();
  return path;
}

// The quoted strings of a parameter text each expanded on its own, as the
// checks expand the strings their shapes give; the text between them is
// kept. A text without quotes is expanded whole. False when a string has an
// unbalanced percent sign (that string comes out empty, as in the check).
bool ExpandQuotedStrings(CVariableMgr& variables, WStringView product, WStringView text, WString* out) {
  out->clear();
  if (text.find(u'"') == WStringView::npos) return variables.Expand(product, text, out);
  bool balanced = true;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = text.find(u'"', pos);
    const std::size_t close = open == WStringView::npos ? open : text.find(u'"', open + 1);
    if (close == WStringView::npos) {
      out->append(text.substr(pos));
      return balanced;
    }
    // Copies up to and including the opening quote; with windir set to C:\Windows, the text
    // "%windir%\a",1 becomes "C:\Windows\a",1.
    out->append(text.substr(pos, open + 1 - pos));
    WString expanded;
    // Expand stands left of && so that it runs even after an earlier string failed; the result
    // stays false once any string was unbalanced.
    balanced = variables.Expand(product, text.substr(open + 1, close - open - 1), &expanded) && balanced;
    out->append(expanded);
    out->push_back(u'"');
    pos = close + 1;
  }
}

}  // namespace

CZ5ScanJob::CZ5ScanJob(const CKeywordHandlerMgr& keywords, CCheckEnv& env) : m_keywords(keywords), m_env(env) {}

// The thread works on this object, and destroying a joinable std::thread ends the program, so the
// destructor waits for the run to end.
CZ5ScanJob::~CZ5ScanJob() { Join(); }

bool CZ5ScanJob::Start() {
  // A run that has ended stays joinable until Join, so a second Start needs a Join first.
  if (m_thread.joinable()) return false;
  try {
    m_thread = std::thread([this] { m_nResult.store(Run()); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CZ5ScanJob::Join() {
  if (m_thread.joinable()) m_thread.join();
}

WString CZ5ScanJob::ProductFilePath() const { return m_env.m_ruleBundle.Folder() + u"\\" + WString(kProductFileName); }

WString CZ5ScanJob::TroublesFolderPath() const {
  return m_env.m_ruleBundle.Folder() + u"\\" + WString(kTroublesFolderName);
}

bool CZ5ScanJob::HoldAndCheckCancel() {
  m_runEvent.Wait();
  // Read after the wait, so a cancel made while the job was held is seen before more work is done.
  return IsCancelled();
}

bool CZ5ScanJob::PollCancel() {
  if (!IsCancelled() && m_fnCancelPoll && m_fnCancelPoll()) SetCancel();
  return IsCancelled();
}

void CZ5ScanJob::ShowStatus(IScanWindow* window, std::uint32_t resourceId, WStringView english,
                            WStringView argument) {
  const WString format = window->LoadText(resourceId, english);
  // A null data pointer means no argument; an empty but real parameter text still fills the
  // placeholder.
  window->SetStatusText(argument.data() ? Format(format, argument) : format);
}

std::int32_t CZ5ScanJob::Run() {
  TraceHelper::CTraceLog* trace = m_env.m_pTrace;
  TraceHelper::TraceTrouble(trace, u"------Begin scan");
  if (!m_pWindow || !m_pWindow->HasWindowHandle()) return -1;

  // By run kind: the trace line that names it and the run.
  static constexpr struct {
    const char16_t* m_szTrace;
    std::int32_t (CZ5ScanJob::*m_pfnRun)();
  } kRuns[] = {
      {u"------RunAsSystem", &CZ5ScanJob::RunLiveScan},
      {u"------RunAsQrnReport", &CZ5ScanJob::RunReportScan},
      {u"------RunAsFind", &CZ5ScanJob::RunFind},
      {u"------RunAsVerify", &CZ5ScanJob::RunVerify},
  };
  std::int32_t result = -1;
  if (m_nRunKind >= 0 && static_cast<std::size_t>(m_nRunKind) < std::size(kRuns)) {
    const auto& run = kRuns[m_nRunKind];
    TraceHelper::TraceTrouble(trace, run.m_szTrace);
    try {
      result = (this->*run.m_pfnRun)();
    } catch (const std::exception&) {
      // Nothing leaves the worker thread as an exception (it would end the
      // program, and a triage's other reports with it): memory that ran out
      // is the run's error, and a report scan's report is the file it names.
      TraceHelper::TraceError(trace, u"The run failed: out of memory");
      if (m_nRunKind == static_cast<std::int32_t>(RunKind::kReport)) {
        m_pWindow->ReportUnusableFile(UnusableFile::kReport, m_strReportPath, kErrorNotEnoughMemory);
      }
      result = static_cast<std::int32_t>(kErrorNotEnoughMemory);
    }
  }
  TraceHelper::TraceTrouble(trace, u"------End scan");
  m_doneEvent.Set();
  return result;
}

std::int32_t CZ5ScanJob::RunLiveScan() {
  m_env.m_nRunKind = RunKind::kLive;
  if (IShellFolders* folders = m_env.ShellFolders()) m_env.m_pVariableMgr->InitLive(*folders);
  if (m_env.m_pEventLogs) m_env.m_pEventLogs->Refresh();

  // The scan's folder is a new one of its own: its first name is easy to
  // guess (and in the program taken by the work folder), and what is there
  // may be someone else's or hold an unpacked archive, so it is left alone.
  // The temporary folder keeps its trailing separator here, so the separator
  // comes out doubled; the system reads the path all the same.
  WString temp;
  if (IShellFolders* folders = m_env.ShellFolders()) folders->GetTempFolder(&temp);
  const WString name = Format(u"Solvix%d", CurrentProcessId());
  if (CreateOwnPrivateFolder(temp, name, &m_env.m_strScanTempFolder) != kErrorSuccess) {
    // Without a folder of its own the scan exports no logs anywhere else.
    TraceHelper::TraceError(m_env.m_pTrace, u"Failed to create temp folder(%s)", Format(u"%s\\%s", temp, name));
  }

  ShowStatus(m_pWindow, kIdsGatheringProcesses, u"Gathering the processes information...");
  if (m_env.m_pProcesses) m_env.m_pProcesses->Refresh();

  m_env.m_pProductMgr->ClearProducts();
  m_env.m_pProductMgr->AddProduct(u"common");
  if (!IsCancelled()) ScanProductFile(m_pWindow, ProductFilePath());
  ShowStatus(m_pWindow, kIdsInitializeProducts, u"Initialize products...");
  if (!IsCancelled()) m_env.m_pProductMgr->PreScanAll(m_env);
  if (!IsCancelled()) WalkTroubleFiles(m_pWindow, TroubleWalk::kScan);

  if (!m_env.m_strScanTempFolder.empty()) DeleteFolderTree(m_env.m_strScanTempFolder);
  return 0;
}

std::int32_t CZ5ScanJob::RunReportScan() {
  m_env.m_nRunKind = RunKind::kReport;
  ShowStatus(m_pWindow, kIdsGatheringReport, u"Gathering the qrnreport's information...");
  IReportSource* report = m_env.m_pReportSource;
  if (!report) return 0;
  // A file that is no report would scan as a computer without troubles:
  // the window is told, and nothing is listed.
  const ErrorCode error = report->OpenReport(m_strReportPath, [this] { return PollCancel(); });
  if (error == kErrorCancelled) return 0;
  if (error != kErrorSuccess) {
    // Without the settings' labels no file is a report: the settings file
    // is what could not be used, and its error the reason.
    if (const WString settings = report->UnreadSettings(); !settings.empty()) {
      TraceHelper::TraceError(m_env.m_pTrace, u"Failed to read the report labels of %s for the report(%s). Error code = %d",
                              settings, m_strReportPath, error);
      m_pWindow->ReportUnusableFile(UnusableFile::kSettings, settings, error);
      return 0;
    }
    TraceHelper::TraceError(m_env.m_pTrace, u"Failed to open the report(%s). Error code = %d", m_strReportPath, error);
    m_pWindow->ReportUnusableFile(UnusableFile::kReport, m_strReportPath, error);
    return 0;
  }
  if (const WString how = report->DescribeTruncation(); !how.empty()) {
    TraceHelper::TraceError(m_env.m_pTrace, u"The report(%s) is incomplete: %s", m_strReportPath, how);
    m_pWindow->ReportTruncated(m_strReportPath, how);
  }

  const WString windowsFolder = WithoutTrailingBackslashes(report->GetWindowsFolder());
  const WString systemFolder = WithoutTrailingBackslashes(report->GetSystemFolder());
  const WString programFiles = WithoutTrailingBackslashes(report->GetProgramFilesFolder());
  const WString commonFiles = WithoutTrailingBackslashes(report->GetCommonFilesFolder());
  const WString homePath = WithoutTrailingBackslashes(report->GetAppDataFolder());
  const WString appData = WithoutTrailingBackslashes(report->GetAppDataFolder());

  CVariableMgr& variables = *m_env.m_pVariableMgr;
  variables.Clear();
  report->ClearPathAliases();
  const WString reportFolder = report->GetReportFolder();

  auto setIfAny = [&variables](WStringView name, const WString& value) {
    if (!value.empty()) variables.SetVariable(name, value);
  };
  setIfAny(u"windir", windowsFolder);
  setIfAny(u"systemroot", windowsFolder);
  setIfAny(u"sysdir", systemFolder);
  setIfAny(u"programfiles", programFiles);
  setIfAny(u"programfilescommon", commonFiles);
  setIfAny(u"commonprogramfiles", commonFiles);
  setIfAny(u"homepath", homePath);
  if (!homePath.empty()) variables.SetVariable(u"appdatalocallow", homePath + u"\\AppData\\LocalLow");
  setIfAny(u"appdata", appData);
  for (const auto& [name, value] : m_arrExtraVariables) variables.SetVariable(name, value);

  if (!homePath.empty()) report->AddPathAlias(homePath + u"\\AppData\\LocalLow", reportFolder + u"\\LocalAppDataLow");
  report->AddPathAlias(windowsFolder + u"\\Temp", reportFolder + u"\\Temp");
  report->AddPathAlias(windowsFolder, reportFolder + u"\\Windows");

  m_mapUnknownInstallPaths.clear();
  if (!IsCancelled()) ScanProductFile(m_pWindow, ProductFilePath());

  WStringArray products;
  m_env.m_pProductMgr->GetProducts(&products);
  // The unpacked folders of the products, from the run's settings (none
  // when the bundle refused the file).
  const CProfileText unpackedFolders(m_env.m_settings.Text(), u"Path");
  for (const WString& product : products) {
    WString installFolder;
    variables.Expand(product, u"%installpath%", &installFolder);
    // A product whose install folder does not expand (the product file wrote
    // its name with capitals, the names here are lower-cased) gives no alias:
    // an empty key would occur in every path.
    if (installFolder.empty()) continue;
    const WString folder = unpackedFolders.String(product, u"", 4096);
    if (!folder.empty()) report->AddPathAlias(installFolder, reportFolder + u"\\" + folder);
  }
  m_env.m_pProductMgr->ClearProducts();

  if (!IsCancelled()) WalkTroubleFiles(m_pWindow, TroubleWalk::kScan);
  return 0;
}

std::int32_t CZ5ScanJob::RunFind() {
  m_env.m_nRunKind = RunKind::kFind;
  if (!IsCancelled()) WalkTroubleFiles(m_pWindow, TroubleWalk::kFind);
  return 0;
}

std::int32_t CZ5ScanJob::RunVerify() {
  m_env.m_nRunKind = RunKind::kVerify;
  if (IShellFolders* folders = m_env.ShellFolders()) m_env.m_pVariableMgr->InitLive(*folders);
  m_env.m_pProductMgr->ClearProducts();
  m_env.m_pProductMgr->AddProduct(u"common");
  if (!IsCancelled()) VerifyProductFile(m_pWindow, ProductFilePath());
  if (!IsCancelled()) WalkTroubleFiles(m_pWindow, TroubleWalk::kVerify);
  return 0;
}

ErrorCode CZ5ScanJob::WalkTroubleFiles(IScanWindow* window, TroubleWalk walk) {
  const WString folder = TroublesFolderPath();
  const CPreparedRules* prepared = m_env.m_pPreparedRules.get();
  std::vector<WString> listed;
  const ErrorCode err = prepared ? prepared->TroubleListError() : ListTroubleFiles(m_env.m_ruleBundle, &listed);
  const std::vector<WString>& files = prepared ? prepared->TroubleFiles() : listed;
  // With no trouble file a run has nothing to list, and an empty list
  // would read as a clean computer: the window is told.
  if (err != kErrorSuccess) {
    window->ReportUnusableFile(UnusableFile::kTroublesFolder, folder, err);
    return err;
  }
  for (const WString& path : files) {
    if (HoldAndCheckCancel()) return kErrorCancelled;
    switch (walk) {
      case TroubleWalk::kScan: ScanTroubleFile(window, path); break;
      case TroubleWalk::kVerify: VerifyTroubleFile(window, path); break;
      case TroubleWalk::kFind: FindInTroubleFile(window, path, m_strSearchText); break;
    }
  }
  if (files.empty()) window->ReportUnusableFile(UnusableFile::kTroublesFolder, folder, kErrorFileNotFound);
  return kErrorSuccess;
}

void CZ5ScanJob::DecideTrouble(IScanWindow* window, const CTroubleContext& context, bool atEnd) {
  const TroubleOutcome outcome = context.Outcome();
  if (m_pObserver) m_pObserver->OnDecision(context, outcome);
  if (outcome == TroubleOutcome::kNotJudged) window->AddUnjudgedTrouble(context);
  if (outcome != TroubleOutcome::kFound) return;
  TraceHelper::TraceInfo(m_env.m_pTrace, atEnd ? u"found troble(%s)\n" : u"found troble(%s)", context.m_strId);
  window->AddTroubleRow(context);
}

// Called after the line has run, and only with an observer set, as m_pObserver is not tested here.
// The product name used for the expansion is thus the one the line itself may just have set.
void CZ5ScanJob::TellObserver(const CTroubleContext& context, WStringView path, const RuleLine& line,
                              ErrorCode result, bool gated) {
  ScanLineNote note;
  note.m_strPath = path;
  note.m_nLine = line.m_nNumber;
  note.m_strKeyword = line.m_strKeyword;
  note.m_strParams = line.m_strParams;
  note.m_nResult = result;
  note.m_nMode = CombinationMode(line.m_strKeyword);
  // Only a check line that answered 0 met the gates: a missing form (50)
  // and an empty parameter text (11) are answered before them.
  note.m_bGated = gated && note.m_nMode != kModePlain && result == kErrorSuccess;
  if (m_env.m_pVariableMgr) {
    note.m_bExpanded =
        ExpandQuotedStrings(*m_env.m_pVariableMgr, context.m_strProduct, line.m_strParams, &note.m_strExpanded);
  } else {
    note.m_strExpanded = line.m_strParams;
  }
  m_pObserver->OnLine(context, note);
}

ErrorCode CZ5ScanJob::WalkRuleFile(IScanWindow* window, WStringView path,
                                   const std::function<void(const RuleLine&)>& onLine) {
  if (!window) return kErrorInvalidParameter;
  const ReadRules* prepared = m_env.m_pPreparedRules ? m_env.m_pPreparedRules->Find(path) : nullptr;
  ReadRules readNow;
  if (!prepared) readNow = ReadRuleFile(m_env.m_ruleBundle, m_env.m_ruleFileKey, path);
  const ReadRules& rules = prepared ? *prepared : readNow;
  if (rules.nOpenError != kErrorSuccess) {
    ReportUnusableRuleFile(window, path, rules.nOpenError);
    return rules.nOpenError;
  }
  for (const RuleLine& rule : rules.arrLines) {
    if (HoldAndCheckCancel()) return kErrorCancelled;
    onLine(rule);
  }
  if (HoldAndCheckCancel()) return kErrorCancelled;
  if (rules.nEndStatus != kErrorSuccess) ReportUnusableRuleFile(window, path, rules.nEndStatus);
  return rules.nEndStatus;
}

void CZ5ScanJob::ReportUnusableRuleFile(IScanWindow* window, WStringView path, ErrorCode error) {
  if (error == kErrorBadFormat) {
    TraceHelper::TraceError(m_env.m_pTrace, u"Failed to decipher the rule file(%s)", path);
  } else if (error == kErrorInvalidImageHash) {
    // Checked when the run was set up, so changed or planted since.
    TraceHelper::TraceError(m_env.m_pTrace, u"The rule file does not match the signed manifest(%s)", path);
  } else {
    TraceHelper::TraceError(m_env.m_pTrace, u"Failed to open the rule file(%s). Error code = %d", path, error);
  }
  window->ReportUnusableFile(UnusableFile::kRuleFile, path, error);
}

ErrorCode CZ5ScanJob::ScanTroubleFile(IScanWindow* window, WStringView path) {
  const RunKind kind = m_env.m_nRunKind;
  CTroubleContext context(&m_env);
  context.Reset();
  const ErrorCode walked = WalkRuleFile(window, path, [&](const RuleLine& line) {
    if (line.m_eKind != RuleLineKind::kKeyword) return;
    const WString& keyword = line.m_strKeyword;
    const WString& params = line.m_strParams;
    if (keyword == kKeywordId) {
      DecideTrouble(window, context, false);
      context.Reset();
      ShowStatus(window, kIdsScaningTrouble, u"Scaning trouble(%s)...", params);
    }
    const bool gated = context.GatesSkip(CombinationMode(keyword));
    // Whether the block's verdict was still open before the line: a line
    // that fails then leaves the trouble not judged.
    const bool open = !context.m_bFinished && context.m_nAnd != 0;
    ErrorCode err = kErrorSuccess;
    const auto unknown = m_mapUnknownInstallPaths.find(ToLower(context.m_strProduct));
    if (kind == RunKind::kReport && !gated && CombinationMode(keyword) != kModePlain &&
        unknown != m_mapUnknownInstallPaths.end() && ToLower(params).find(u"%installpath%") != WString::npos) {
      // The report's code for what it lacks (ERROR_HANDLE_EOF), as its checks give it.
      err = kErrorHandleEof;
      context.m_strLack = Format(u"the install folder of %s is not known: %s", context.m_strProduct, unknown->second);
    } else {
      err = m_keywords.RunKeyword(kind, &context, keyword, params);
    }
    if (err != kErrorSuccess && open && !context.m_notJudged) {
      context.m_notJudged = NotJudgedNote{WString(path), line.m_nNumber, keyword, err, std::move(context.m_strLack)};
    }
    context.m_strLack.clear();
    if (err != kErrorSuccess) {
      context.m_bFinished = true;
    } else if (kind == RunKind::kLive && keyword == kKeywordProduct &&
               !m_env.m_pProductMgr->IsInstalled(context.m_strProduct)) {
      context.m_bFinished = true;
    }
    TraceHelper::TraceInfo(m_env.m_pTrace, u"dwErr(%d), bSkip(%d), dwOr(%d), dwAnd(%d) : Scan(%s, %s)", err,
                           static_cast<int>(context.m_bFinished), context.m_nOr, context.m_nAnd, keyword, params);
    if (m_pObserver) TellObserver(context, path, line, err, gated);
  });
  if (walked != kErrorSuccess) return walked;
  DecideTrouble(window, context, true);
  if (window->GetRowCount() == 0) window->AddPlaceholderRow(kNoTroubleId, kNoTroubleDescription);
  return kErrorSuccess;
}

void CZ5ScanJob::ReportBadFormat(IScanWindow* window, CTroubleContext& context, WStringView fileName,
                                 int lineNumber) {
  AddTextRow(window, context, Format(u"bad format(%s)(%d)", fileName, lineNumber));
}

void CZ5ScanJob::AddTextRow(IScanWindow* window, CTroubleContext& context, const WString& text) {
  context.m_mapDescriptions[u"ko_kr"] = text;
  context.m_mapDescriptions[u"en_us"] = text;
  window->AddTroubleRow(context);
}

void CZ5ScanJob::CloseVerifiedProduct(CTroubleContext& context) {
  // Every product of the product file counts as installed, in the temporary
  // folder, so that the trouble files can be verified with "%installpath%".
  WString temp;
  m_env.m_pVariableMgr->Expand(u"%temp%", &temp);
  m_env.m_pVariableMgr->SetVariable(Format(u"installpath_%s", context.m_strProduct), temp);
  m_env.m_pProductMgr->AddProduct(context.m_strProduct);
}

ErrorCode CZ5ScanJob::VerifyTroubleFile(IScanWindow* window, WStringView path) {
  return VerifyRuleFile(window, path, false);
}

ErrorCode CZ5ScanJob::VerifyProductFile(IScanWindow* window, WStringView path) {
  return VerifyRuleFile(window, path, true);
}

ErrorCode CZ5ScanJob::VerifyRuleFile(IScanWindow* window, WStringView path, bool productFile) {
  const WString fileName(productFile ? kProductFileName : PathFileName(path));
  CTroubleContext context(&m_env);
  context.Reset();
  const ErrorCode walked = WalkRuleFile(window, path, [&](const RuleLine& line) {
    if (line.m_eKind == RuleLineKind::kIgnored) return;
    const WString& keyword = line.m_strKeyword;
    const WString& params = line.m_strParams;
    // The product file has no trouble blocks: an id line there is a bad line.
    if (line.m_eKind == RuleLineKind::kNoKeyword || (productFile && keyword == kKeywordId)) {
      ReportBadFormat(window, context, fileName, line.m_nNumber);
      return;
    }
    if (productFile && keyword == kKeywordProduct) {
      if (!context.m_strProduct.empty()) CloseVerifiedProduct(context);
      context.Reset();
      ShowStatus(window, kIdsScaningProduct, u"Scaning product(%s)...", params);
    } else if (!productFile && keyword == kKeywordId) {
      context.Reset();
      ShowStatus(window, kIdsScaningTrouble, u"Scaning trouble(%s)...", params);
    }
    // Every line runs whatever the lines before it gave.
    context.m_nAnd = -1;
    context.m_nOr = -1;
    const ErrorCode err = productFile ? m_keywords.RunProductKeyword(RunKind::kVerify, &context, keyword, params)
                                      : m_keywords.RunKeyword(RunKind::kVerify, &context, keyword, params);
    if (err == kErrorBadFormat || err == kErrorInvalidParameter) ReportBadFormat(window, context, fileName, line.m_nNumber);
  });
  // A file that is there but cannot be read; a missing one is only told.
  if (walked != kErrorSuccess && walked != kErrorNotFound && walked != kErrorCancelled &&
      walked != kErrorInvalidParameter) {
    // A verify run is the place to list what cannot be read at all.
    CTroubleContext unreadable(&m_env);
    unreadable.Reset();
    AddTextRow(window, unreadable, Format(u"unreadable(%s)", fileName));
  }
  if (walked != kErrorSuccess) return walked;
  if (productFile && !context.m_strProduct.empty() && !context.m_bFinished) CloseVerifiedProduct(context);
  return kErrorSuccess;
}

ErrorCode CZ5ScanJob::FindInTroubleFile(IScanWindow* window, WStringView path, WStringView searchText) {
  const WString search = ToLower(searchText);
  CTroubleContext context(&m_env);
  context.Reset();
  // A trouble is listed once per matching description line, but its rows
  // are added when its block ends: a row added at the line would show only
  // the descriptions read so far, and the window's language may come later.
  int matches = 0;
  const auto listMatches = [&] {
    for (; matches > 0; --matches) window->AddTroubleRow(context);
  };
  const ErrorCode err = WalkRuleFile(window, path, [&](const RuleLine& line) {
    if (line.m_eKind != RuleLineKind::kKeyword) return;
    const WString& keyword = line.m_strKeyword;
    if (keyword == kKeywordId) {
      listMatches();
      context.Reset();
      context.m_strId = line.m_strParams;
      return;
    }
    if (!StartsWith(keyword, kKeywordDescription)) return;
    const std::size_t codeStart = kKeywordDescription.size() + 1;
    context.m_strLang = keyword.size() > codeStart ? ToLower(WStringView(keyword).substr(codeStart)) : WString();
    context.m_mapDescriptions[context.m_strLang] = line.m_strParams;
    if (search.empty() || ToLower(line.m_strParams).find(search) != WString::npos ||
        ToLower(context.m_strId).find(search) != WString::npos) {
      ++matches;
    }
  });
  if (err != kErrorCancelled) listMatches();
  return err;
}

ErrorCode CZ5ScanJob::ScanProductFile(IScanWindow* window, WStringView path) {
  const RunKind kind = m_env.m_nRunKind;
  CProductMgr& products = *m_env.m_pProductMgr;
  CTroubleContext context(&m_env);
  context.Reset();
  const ErrorCode walked = WalkRuleFile(window, path, [&](const RuleLine& line) {
    if (line.m_eKind != RuleLineKind::kKeyword) return;
    const WString& keyword = line.m_strKeyword;
    const WString& params = line.m_strParams;
    if (keyword == kKeywordId) return;
    if (keyword == kKeywordProduct) {
      if (context.IsProductFound()) products.AddProduct(context.m_strProduct);
      context.Reset();
      ShowStatus(window, kIdsScaningProduct, u"Scaning product(%s)...", params);
    }
    const ErrorCode err = m_keywords.RunProductKeyword(kind, &context, keyword, params);
    if (err != kErrorSuccess && keyword == kKeywordInstallPath && !context.m_strLack.empty()) {
      m_mapUnknownInstallPaths[ToLower(context.m_strProduct)] = context.m_strLack;
    }
    context.m_strLack.clear();
    if (err != kErrorSuccess) context.m_bFinished = true;
    TraceHelper::TraceInfo(m_env.m_pTrace, u"dwErr(%d), bSkip(%d), dwOr(%d), dwAnd(%d) : ScanProduct(%s, %s)", err,
                           static_cast<int>(context.m_bFinished), context.m_nOr, context.m_nAnd, keyword, params);
  });
  if (walked != kErrorSuccess) return walked;
  if (context.IsProductFound()) {
    TraceHelper::TraceInfo(m_env.m_pTrace, u"found product(%s)", context.m_strProduct);
    products.AddProduct(context.m_strProduct);
  } else {
    window->SetProductMissing();
  }
  return kErrorSuccess;
}

}  // namespace solvix
