// The scan job: one run (live scan, report scan, find or verify) on a worker
// thread of its own.
//
// The window talks to a job only through its run event (reset to hold the job
// before its next line, set to let it go on), its cancel flag and its done
// event; the job calls the window's operations from the worker thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "engine/check_env.h"
#include "engine/manual_reset_event.h"
#include "engine/rule_file.h"
#include "engine/scan_observer.h"
#include "engine/scan_window.h"
#include "engine/trouble_context.h"
#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

class CKeywordHandlerMgr;

class CZ5ScanJob {
 public:
  // The registry and the environment are the program's; they must outlive the
  // job, and no other run may use them while this one goes on.
  CZ5ScanJob(const CKeywordHandlerMgr& keywords, CCheckEnv& env);
  // Waits for the worker thread, so the object always outlives it.
  ~CZ5ScanJob();
  CZ5ScanJob(const CZ5ScanJob&) = delete;
  CZ5ScanJob& operator=(const CZ5ScanJob&) = delete;

  // Set before Start.
  void SetWindow(IScanWindow* window) { m_pWindow = window; }
  void SetRunKind(std::int32_t kind) { m_nRunKind = kind; }
  void SetReportPath(WStringView path) { m_strReportPath = WString(path); }
  void SetSearchText(WStringView text) { m_strSearchText = WString(text); }
  // Told every line a trouble scan carries out and every trouble it
  // decides; null (the default) tells nobody. Not owned; it must outlive
  // the run.
  void SetObserver(IScanObserver* observer) { m_pObserver = observer; }
  // Variables a report scan sets after the report's own and before the
  // product file is read (a rule test's case gives a folder or a value the
  // report does not): names without percent signs, as SetVariable takes them.
  void SetExtraVariables(std::vector<std::pair<WString, WString>> variables) { m_arrExtraVariables = std::move(variables); }

  // Starts the worker thread, which carries out Run. False when a thread was
  // already started or cannot be made.
  bool Start();
  // Waits for the worker thread to return (not only for the done event).
  void Join();
  // The run's result once the worker has returned.
  std::int32_t Result() const { return m_nResult.load(); }

  CManualResetEvent& RunEvent() { return m_runEvent; }
  CManualResetEvent& DoneEvent() { return m_doneEvent; }
  // Asked, beside the cancel flag, where the job would otherwise be silent
  // for long (while a report is read): a caller whose thread runs the job
  // has no other moment to tell it. Set before the run; may be empty.
  void SetCancelPoll(std::function<bool()> poll) { m_fnCancelPoll = std::move(poll); }
  void SetCancel() { m_bCancel.store(true); }
  bool IsCancelled() const { return m_bCancel.load(); }
  const std::atomic<bool>& CancelFlag() const { return m_bCancel; }

  // The run function: -1 when the job has no window (the done event is not
  // signalled then) or an unknown run kind, else the run's result.
  std::int32_t Run();

  // The walks of the rule files. Each returns 87 without a window, 1223 when
  // the job was cancelled, 0 at the end. File walks also give 1168 for a
  // missing file, the file's error for one that cannot be opened and 11 for
  // one not deciphered to its end; such a file is reported to the window
  // (and listed by a verify run when it is there). A trouble folder that
  // gives no file to walk is reported too.
  enum class TroubleWalk { kScan, kVerify, kFind };
  ErrorCode WalkTroubleFiles(IScanWindow* window, TroubleWalk walk);
  ErrorCode ScanTroubleFile(IScanWindow* window, WStringView path);
  ErrorCode VerifyTroubleFile(IScanWindow* window, WStringView path);
  ErrorCode FindInTroubleFile(IScanWindow* window, WStringView path, WStringView searchText);
  ErrorCode ScanProductFile(IScanWindow* window, WStringView path);
  ErrorCode VerifyProductFile(IScanWindow* window, WStringView path);

  WString ProductFilePath() const;
  WString TroublesFolderPath() const;

 private:
  // What every walk of one file shares: the preconditions (87 without a
  // window, 1168, 11), the hold before each line, and 1223 once cancelled.
  // The file's lines come from the prepared rules when the environment has
  // them, else it is read now.
  ErrorCode WalkRuleFile(IScanWindow* window, WStringView path, const std::function<void(const RuleLine&)>& onLine);
  ErrorCode VerifyRuleFile(IScanWindow* window, WStringView path, bool productFile);

  std::int32_t RunLiveScan();
  std::int32_t RunReportScan();
  std::int32_t RunFind();
  std::int32_t RunVerify();

  // Waits while the job is held; true when it has been cancelled since.
  bool HoldAndCheckCancel();
  // The cancel flag, set first when the cancel poll says so.
  bool PollCancel();
  void ShowStatus(IScanWindow* window, std::uint32_t resourceId, WStringView english, WStringView argument = {});
  void ReportBadFormat(IScanWindow* window, CTroubleContext& context, WStringView fileName, int lineNumber);
  // A verify row: `text` in every language the list may show.
  void AddTextRow(IScanWindow* window, CTroubleContext& context, const WString& text);
  void ReportUnusableRuleFile(IScanWindow* window, WStringView path, ErrorCode error);
  void CloseVerifiedProduct(CTroubleContext& context);
  void DecideTrouble(IScanWindow* window, const CTroubleContext& context, bool atEnd);
  void TellObserver(const CTroubleContext& context, WStringView path, const RuleLine& line, ErrorCode result,
                    bool gated);

  const CKeywordHandlerMgr& m_keywords;
  CCheckEnv& m_env;
  IScanWindow* m_pWindow = nullptr;
  IScanObserver* m_pObserver = nullptr;
  std::int32_t m_nRunKind = 0;
  WString m_strReportPath;
  WString m_strSearchText;

  // Report scans: the products whose install folder the report could not
  // give because it lacks what holds it, with that lack in words. A check
  // line of such a product's trouble that names "%installpath%" is not
  // judged: its path would be the gap's.
  std::map<WString, WString> m_mapUnknownInstallPaths;
  std::vector<std::pair<WString, WString>> m_arrExtraVariables;

  std::function<bool()> m_fnCancelPoll;
  std::atomic<bool> m_bCancel{false};
  CManualResetEvent m_runEvent{true};
  CManualResetEvent m_doneEvent{false};
  std::atomic<std::int32_t> m_nResult{-1};
  std::thread m_thread;
};

}  // namespace solvix
