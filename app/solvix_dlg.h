// The main scan window: starts the four kinds of run (Start button, shortcuts,
// a dropped report, the report named at start-up), shows the state and the
// elapsed time of the run, lists what it finds, asks before closing during a
// run, and opens the guide of a listed trouble.
//
// The scan job calls the IScanWindow operations from its worker thread; they
// change the controls through messages that the window's thread handles, so
// whatever the window's thread waits for, it keeps handling sent messages.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "app/app_context.h"
#include "app/core/window_texts.h"
#include "app/win/dialog.h"
#include "app/win/list_view.h"
#include "app/win/resizer.h"
#include "engine/check_env.h"
#include "engine/scan_window.h"

namespace solvix {

class CZ5ScanJob;

class CSolvixDlg : public win::CDialog, public IScanWindow {
 public:
  // `openReport` is scanned once the window is up when it names an existing file.
  CSolvixDlg(const CAppContext& context, WStringView openReport, HWND parent);
  ~CSolvixDlg() override;

  // Each does nothing while a run goes on.
  void StartReportScan(WStringView reportPath);
  void StartSystemScan();
  void StartFind(WStringView searchText);
  void StartVerify();
  void ClearResults();

  // IScanWindow, called from the job's worker thread.
  bool HasWindowHandle() const override;
  void SetStatusText(WStringView text) override;
  void AddTroubleRow(const CTroubleContext& context) override;
  std::size_t GetRowCount() const override;
  void AddPlaceholderRow(WStringView id, WStringView description) override;
  void SetProductMissing() override;
  void ReportUnusableFile(UnusableFile kind, WStringView path, ErrorCode error) override;
  void AddUnjudgedTrouble(const CTroubleContext& context) override;
  void ReportTruncated(WStringView path, WStringView how) override;
  WString LoadText(std::uint32_t resourceId, WStringView english) const override;

  static constexpr UINT_PTR kTimerId = 100;
  static constexpr UINT kTimerPeriod = 1000;

 protected:
  bool OnInitDialog() override;
  bool PreTranslateMessage(MSG* msg) override;
  void OnDestroyWindow() override;

 private:
  void StartJob(RunKind kind, WStringView input);
  bool IsCancelled() const;
  void OnTimer();
  void OnClose();
  void OnCancelCommand();
  void OnDropFiles(HDROP drop);
  void OnOpenReport();
  void OnFind();
  void OpenGuide();
  void SetTitle();
  // The user's text for a file the run could not use, naming it as `name`.
  WString DescribeUnusableFile(const UnusableFileNote& note, WStringView name) const;
  // Waits for the job's end and keeps handling the messages its worker sends.
  void WaitForJobEnd();

  const CAppContext& m_context;
  WString m_strOpenReport;
  WString m_strExtractFolder;
  HICON m_hIcon = nullptr;
  HICON m_hSmallIcon = nullptr;
  HACCEL m_hAccel = nullptr;
  CElapsedClock m_clock;
  std::unique_ptr<CZ5ScanJob> m_pJob;
  // The job as the worker sees it: read from the worker thread, changed by
  // the window's thread only while no worker runs.
  std::atomic<CZ5ScanJob*> m_pRunningJob{nullptr};
  std::atomic<bool> m_bProductMissing{false};
  // What the worker could not use in the current run, as the user reads it.
  std::mutex m_csUnusable;
  std::vector<UnusableFileNote> m_arrUnusable;
  // The troubles of the current run that could not be judged (no row of
  // their own), and the report that ended early (guarded by m_csUnusable).
  std::atomic<int> m_nUnjudged{0};
  WString m_strTruncatedReport;
  win::CListView m_list;
  win::CResizer m_resizer;
};

}  // namespace solvix
