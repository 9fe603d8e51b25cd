#include "app/solvix_dlg.h"

#include <commdlg.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/core/dropped_report.h"
#include "app/find_dlg.h"
#include "app/html_dlg.h"
#include "app/res/resource.h"
#include "engine/engine_services.h"
#include "engine/scan_job.h"
#include "engine/trouble_context.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/system_helpers.h"
#include "report/report_ids.h"
#include "trace/trace.h"

namespace solvix {

namespace {

constexpr WStringView kStatusIdle = u"N/A";
constexpr int kColumnIdWidth = 60;
constexpr int kColumnDescriptionWidth = 420;

// Any step that fails returns the default-constructed numbers, so the title can still be built.
// Each 32-bit half of the fixed version block packs two 16-bit parts, high word first:
// dwFileVersionMS 0x00020005 gives major 2 and minor 5.
FileVersionNumbers ReadOwnVersion() {
  FileVersionNumbers numbers;
  std::vector<wchar_t> path(32768, L'\0');
  if (!GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) return numbers;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.data(), &ignored);
  if (!size) return numbers;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(path.data(), 0, size, block.data())) return numbers;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  // The pointer handed back lies inside `block`, so the numbers have to be copied out before the
  // buffer goes.
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info) return numbers;
  numbers.m_nMajor = HIWORD(info->dwFileVersionMS);
  numbers.m_nMinor = LOWORD(info->dwFileVersionMS);
  numbers.m_nRevision = HIWORD(info->dwFileVersionLS);
  numbers.m_nBuild = LOWORD(info->dwFileVersionLS);
  return numbers;
}

// Yields an empty string when the file cannot be opened or read, and at most kBuildInfoMaxBytes of
// it otherwise. The final resize cuts the zero padding after the bytes really read.
std::string ReadBuildInfo(WStringView moduleFolder) {
  CFile file;
  if (file.Open(WString(moduleFolder) + u"\\BldInfo.ini", FileAccess::kRead) != kErrorSuccess) return {};
  std::string bytes(kBuildInfoMaxBytes, '\0');
  std::uint32_t read = 0;
  if (file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &read) != kErrorSuccess) return {};
  bytes.resize(read);
  return bytes;
}

}  // namespace

// Only loads icons and fills the message map; no window exists until DoModal, so nothing here may
// touch a control. The context is kept by reference and must outlive the dialog.
CSolvixDlg::CSolvixDlg(const CAppContext& context, WStringView openReport, HWND parent)
    : CDialog(context.m_hResources, IDD_SOLVIX_DIALOG, parent), m_context(context), m_strOpenReport(openReport) {
  // LR_SHARED leaves both icons owned by the system, which is why the destructor frees the
  // accelerator table but no icon.
  m_hIcon = static_cast<HICON>(LoadImageW(context.m_hExe, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                          GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
  m_hSmallIcon =
      static_cast<HICON>(LoadImageW(context.m_hExe, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                    GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));

  OnCommand(IDC_BUTTON_START, [this] { StartSystemScan(); });
  OnCommand(ID_OPEN_REPORT, [this] { OnOpenReport(); });
  OnCommand(ID_FIND_TROUBLE, [this] { OnFind(); });
  OnCommand(ID_VERIFY_RULES, [this] { StartVerify(); });
  OnCommand(IDCANCEL, [this] { OnCancelCommand(); });
  // Without this entry CDialog would answer IDOK by ending the modal loop, closing the window in
  // the middle of a run with no question asked.
  OnCommand(IDOK, [this] { OnCancelCommand(); });
  OnNotify(IDC_LIST_RESULT, NM_DBLCLK, [this](NMHDR*) {
    OpenGuide();
    return 0;
  });
  OnNotify(IDC_LIST_RESULT, NM_RETURN, [this](NMHDR*) {
    OpenGuide();
    return 0;
  });
  OnMessage(WM_TIMER, [this](WPARAM id, LPARAM) {
    if (id != kTimerId) return FALSE;
    OnTimer();
    return TRUE;
  });
  OnMessage(WM_CLOSE, [this](WPARAM, LPARAM) {
    OnClose();
    return TRUE;
  });
  OnMessage(WM_DROPFILES, [this](WPARAM drop, LPARAM) {
    OnDropFiles(reinterpret_cast<HDROP>(drop));
    return TRUE;
  });
  OnMessage(WM_SYSCOMMAND, [this](WPARAM command, LPARAM) {
    // Windows uses the low four bits of a system command for itself, so they are masked off:
    // 0xF012 compares as 0xF010. IDM_ABOUTBOX must therefore have those bits zero.
    if ((command & 0xFFF0) != IDM_ABOUTBOX) return FALSE;
    CAboutDlg about(m_context.m_hResources, Hwnd());
    about.DoModal();
    return TRUE;
  });
  // One of the few messages whose answer is the dialog procedure's own
  // result, not DWLP_MSGRESULT.
  OnMessage(WM_QUERYDRAGICON, [this](WPARAM, LPARAM) { return reinterpret_cast<INT_PTR>(m_hIcon); });
  OnMessage(WM_PAINT, [this](WPARAM, LPARAM) {
    // Answering FALSE before BeginPaint leaves the update region untouched, so default painting
    // takes place when the window is not minimised.
    if (!IsIconic(Hwnd())) return FALSE;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(Hwnd(), &paint);
    RECT rc{};
    GetClientRect(Hwnd(), &rc);
    const int cx = GetSystemMetrics(SM_CXICON);
    const int cy = GetSystemMetrics(SM_CYICON);
    // Centres the icon, rounding an odd gap up: a 37 pixel wide area and a 32 pixel icon give (37
    // - 32 + 1) / 2 = 3.
    DrawIcon(dc, (rc.right - cx + 1) / 2, (rc.bottom - cy + 1) / 2, m_hIcon);
    EndPaint(Hwnd(), &paint);
    return TRUE;
  });
  RouteSizing(m_resizer, [this] { m_list.FitLastColumn(); });
}

CSolvixDlg::~CSolvixDlg() {
  // A window destroyed without its close handling still must not leave a
  // worker calling into it.
  if (m_pJob) {
    // Cancel is set before the run event, so a worker held on that event finds the cancel mark as
    // soon as it is released.
    m_pJob->SetCancel();
    m_pJob->RunEvent().Set();
    m_pJob.reset();
  }
  // Comes after the job has been released, since a run may be reading the files extracted there.
  if (!m_strExtractFolder.empty()) DeleteFolderTree(m_strExtractFolder);
  if (m_hAccel) DestroyAcceleratorTable(m_hAccel);
}

bool CSolvixDlg::OnInitDialog() {
  m_list.Attach(Item(IDC_LIST_RESULT));
  // The widths are pixels at 96 dpi; the program is not DPI-aware, and where
  // the system does not scale it (Wine) an id would be cut at 150%.
  const int dpi = win::ScreenDpi();
  m_list.InsertColumn(0, win::LoadResourceString(m_context.m_hResources, IDS_COLUMN_ID),
                      ScaleForDpi(kColumnIdWidth, dpi));
  m_list.InsertColumn(1, win::LoadResourceString(m_context.m_hResources, IDS_COLUMN_DESCRIPTION),
                      ScaleForDpi(kColumnDescriptionWidth, dpi));
  m_list.AddExtendedStyle(LVS_EX_FULLROWSELECT);

  m_resizer.Attach(Hwnd(), TemplateClientSize());
  m_resizer.AddAnchor(IDC_STATIC_TITLE, kAnchorTopLeft, kAnchorTopRight);
  m_resizer.AddAnchor(IDC_GROUP_STATE, kAnchorTopLeft, kAnchorTopRight);
  m_resizer.AddAnchor(IDC_STATIC_STATUS, kAnchorTopLeft, kAnchorTopRight);
  m_resizer.AddAnchor(IDC_STATIC_TIME, kAnchorTopLeft, kAnchorTopRight);
  m_resizer.AddAnchor(IDC_LIST_RESULT, kAnchorTopLeft, kAnchorBottomRight);
  m_resizer.AddAnchor(IDC_BUTTON_START, kAnchorBottomRight, kAnchorBottomRight);
  m_resizer.FitToWorkArea();
  m_list.FitLastColumn();

  const WString about = win::LoadResourceString(m_context.m_hResources, IDS_ABOUTBOX);
  if (!about.empty()) {
    if (HMENU menu = GetSystemMenu(Hwnd(), FALSE)) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, win::W(about));
    }
  }

  SendMessageW(Hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessageW(Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
  m_hAccel = LoadAcceleratorsW(m_context.m_hExe, MAKEINTRESOURCEW(IDR_MAINFRAME));
  DragAcceptFiles(Hwnd(), TRUE);

  SetTitle();
  if (!m_context.m_strRulesProblem.empty()) SetItemText(IDC_STATIC_STATUS, m_context.m_strRulesProblem);

  FileStatus status;
  if (!m_strOpenReport.empty() && GetFileStatus(m_strOpenReport, &status) == kErrorSuccess) {
    StartReportScan(m_strOpenReport);
  }
  return true;
}

void CSolvixDlg::SetTitle() {
  const WString title = FormatWindowTitle(ReadOwnVersion(), ReadBuildInfo(m_context.m_strModuleFolder));
  SetWindowTextW(Hwnd(), win::W(title));
}

// The modal loop sees the messages of the whole thread, so those for windows outside this dialog
// are left alone. Returning true for Enter keeps it from IsDialogMessageW, which would turn it
// into a default button command; the list instead reports NM_RETURN, which opens the guide.
bool CSolvixDlg::PreTranslateMessage(MSG* msg) {
  if (msg->hwnd != Hwnd() && !IsChild(Hwnd(), msg->hwnd)) return false;
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    // Enter goes to the focused control as it is: on the list it opens the
    // guide, and it never closes the window.
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return true;
  }
  return m_hAccel && TranslateAcceleratorW(Hwnd(), m_hAccel, msg);
}

// DoModal calls this while the list control still exists. In the destructor the item data could no
// longer be read and the detail strings would leak.
void CSolvixDlg::OnDestroyWindow() { ClearResults(); }

// --- runs --------------------------------------------------------------------

void CSolvixDlg::StartReportScan(WStringView reportPath) { StartJob(RunKind::kReport, reportPath); }
void CSolvixDlg::StartSystemScan() { StartJob(RunKind::kLive, {}); }
void CSolvixDlg::StartFind(WStringView searchText) { StartJob(RunKind::kFind, searchText); }
void CSolvixDlg::StartVerify() { StartJob(RunKind::kVerify, {}); }

void CSolvixDlg::StartJob(RunKind kind, WStringView input) {
  if (m_pJob || !m_context.m_pEngine) return;
  if (!m_context.m_strRulesProblem.empty()) {
    SetItemText(IDC_STATIC_STATUS, m_context.m_strRulesProblem);
    return;
  }
  ClearResults();
  {
    std::lock_guard<std::mutex> lock(m_csUnusable);
    m_arrUnusable.clear();
    m_strTruncatedReport.clear();
  }
  m_nUnjudged.store(0);
  std::unique_ptr<CZ5ScanJob> job = m_context.m_pEngine->CreateJob(this, kind, input);
  m_clock.Start(GetTickCount());
  m_pRunningJob.store(job.get());
  if (!job->Start()) {
    m_pRunningJob.store(nullptr);
    return;
  }
  m_pJob = std::move(job);
  SetTimer(Hwnd(), kTimerId, kTimerPeriod, nullptr);
  HWND start = Item(IDC_BUTTON_START);
  // A disabled button loses the focus; the list takes it so that the
  // keyboard keeps working.
  if (GetFocus() == start) SetFocus(m_list.Hwnd());
  EnableWindow(start, FALSE);
}

// Each row's item data is either a heap WString owned by the list or null, and deleting null does
// nothing. The strings must go before DeleteAll, which would drop the last pointers to them.
// Before OnInitDialog there is no list and the call does nothing.
void CSolvixDlg::ClearResults() {
  if (!m_list.Hwnd()) return;
  const int count = m_list.Count();
  for (int i = 0; i < count; ++i) delete reinterpret_cast<WString*>(m_list.GetItemData(i));
  m_list.DeleteAll();
  m_list.FitLastColumn();
}

bool CSolvixDlg::IsCancelled() const {
  const CZ5ScanJob* job = m_pRunningJob.load();
  return job && job->IsCancelled();
}

void CSolvixDlg::OnTimer() {
  WString text;
  if (m_clock.Update(GetTickCount(), ItemText(IDC_STATIC_TIME), &text)) SetItemText(IDC_STATIC_TIME, text);
  if (!m_pJob || !m_pJob->DoneEvent().IsSet()) return;

  KillTimer(Hwnd(), kTimerId);
  EnableWindow(Item(IDC_BUTTON_START), TRUE);
  // The job goes before the message is shown, so that nothing that arrives
  // while the message box runs (a close request) finds an ended job.
  m_pRunningJob.store(nullptr);
  m_pJob.reset();
  std::vector<UnusableFileNote> unusable;
  {
    std::lock_guard<std::mutex> lock(m_csUnusable);
    unusable.swap(m_arrUnusable);
  }
  if (!unusable.empty()) {
    // A run that could not read a file has no verdict to give: the status
    // keeps naming the (first) file, short enough for its line, and the
    // message says in full what went wrong instead of "Job has ended.".
    const UnusableFileNote& first = unusable.front();
    SetItemText(IDC_STATIC_STATUS, DescribeUnusableFile(first, PathFileName(first.m_strPath)));
    WStringArray lines;
    for (const UnusableFileNote& note : unusable) lines.push_back(DescribeUnusableFile(note, note.m_strPath));
    const WString message = Join(lines, u"\n");
    const WString caption = LoadText(IDS_CAPTION_ERROR, u"Error");
    MessageBoxW(Hwnd(), win::W(message), win::W(caption), MB_OK | MB_ICONERROR);
    return;
  }
  // The list holds what the rules decide; beside it the status says what
  // the run could not decide.
  WString truncated;
  {
    std::lock_guard<std::mutex> lock(m_csUnusable);
    truncated.swap(m_strTruncatedReport);
  }
  const int unjudged = m_nUnjudged.load();
  WStringArray status;
  if (!truncated.empty()) {
    status.push_back(Format(LoadText(IDS_REPORT_TRUNCATED, u"The report %s is truncated: the troubles that read what "
                                                           u"it lost are not judged."),
                            PathFileName(truncated)));
  }
  if (unjudged > 0) {
    TraceHelper::TraceTrouble(m_context.m_pTrace, u"%d troubles could not be judged", unjudged);
    status.push_back(Format(LoadText(IDS_NOT_JUDGED, u"%d troubles could not be judged."), unjudged));
  }
  SetItemText(IDC_STATIC_STATUS, status.empty() ? WString(kStatusIdle) : Join(status, u" "));
  const WString message =
      LoadText(m_bProductMissing.load() ? IDS_INSTALL_PRODUCT : IDS_JOB_ENDED,
               m_bProductMissing.load() ? WStringView(u"You need to install Vlx.") : WStringView(u"Job has ended."));
  const WString caption = LoadText(IDS_CAPTION_MESSAGE, u"Message");
  MessageBoxW(Hwnd(), win::W(message), win::W(caption), MB_OK);
}

// The timer stops first, so that the message box's own loop brings no new ticks and OnTimer does
// not release the job still in use here. Resetting the run event holds the worker while the
// question is open; a refusal sets it again.
void CSolvixDlg::OnClose() {
  KillTimer(Hwnd(), kTimerId);
  if (m_pJob) {
    m_pJob->RunEvent().Reset();
    const WString question = LoadText(IDS_STOP_QUESTION, u"Would you like to stop the scan and close the scan window?");
    const WString caption = LoadText(IDS_CAPTION_WARNING, u"Warning");
    if (MessageBoxW(Hwnd(), win::W(question), win::W(caption), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
      m_pJob->RunEvent().Set();
      // If the job has ended in the meantime, the next tick finds its done event set and reports
      // the end as usual.
      SetTimer(Hwnd(), kTimerId, kTimerPeriod, nullptr);
      return;
    }
    m_pJob->SetCancel();
    m_pJob->RunEvent().Set();
    WaitForJobEnd();
    Sleep(100);
    m_pRunningJob.store(nullptr);
    m_pJob.reset();
  }
  EndModal(IDCANCEL);
}

// The worker's SendMessage calls return only after this thread has handled them, so one long
// blocking wait could leave both threads waiting for each other. Waiting in 20 ms slices bounds
// the delay of such a message.
void CSolvixDlg::WaitForJobEnd() {
  constexpr auto kSlice = std::chrono::milliseconds(20);
  while (!m_pJob->DoneEvent().WaitFor(kSlice)) {
    // Peeking handles the messages other threads send to this one (the
    // worker's status text and rows) without taking posted ones.
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

// Serves both IDOK and IDCANCEL. Without a job there is no timer to stop and nothing to ask, so
// the loop ends directly.
void CSolvixDlg::OnCancelCommand() {
  // Escape during a run asks the close question like the close box does.
  if (m_pJob) {
    OnClose();
    return;
  }
  EndModal(IDCANCEL);
}

// --- dropped reports, shortcuts, guide ----------------------------------------

void CSolvixDlg::OnDropFiles(HDROP drop) {
  SetActiveWindow(Hwnd());
  // During a run a drop changes nothing: the run may be reading the files of
  // the archive dropped before, and a second run cannot start anyway.
  if (!m_pJob) {
    // The whole name, however long: a name cut to a fixed buffer would name
    // some other file.
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    std::vector<wchar_t> buffer(length + 1, L'\0');
    DragQueryFileW(drop, 0, buffer.data(), length + 1);
    const WString dropped = win::FromW(buffer.data());
    const WString& viewerFolder =
        m_context.m_strExeFolder.empty() ? m_context.m_strModuleFolder : m_context.m_strExeFolder;
    CCommandRunner systemRunner;
    ICommandRunner& runner = m_context.m_pCommandRunner ? *m_context.m_pCommandRunner : systemRunner;
    WString report;
    const DropResult result =
        ResolveDroppedFile(dropped, m_context.m_strWorkFolder, viewerFolder, runner, &m_strExtractFolder, &report);
    if (result == DropResult::kReport) {
      StartReportScan(report);
    } else if (result != DropResult::kRefused) {
      // What the status said of the run before is not about this drop.
      SetItemText(IDC_STATIC_STATUS, kStatusIdle);
      const WString text = result == DropResult::kViewerMissing  ? LoadText(IDS_VIEWER_MISSING, kViewerMissingText)
                           : result == DropResult::kReportMissing ? LoadText(IDS_REPORT_MISSING, kReportMissingText)
                                                                  : LoadText(IDS_NO_EXTRACT_FOLDER, kNoExtractFolderText);
      const WString caption = LoadText(IDS_CAPTION_ERROR, kErrorCaption);
      MessageBoxW(Hwnd(), win::W(text), win::W(caption), MB_OK);
    }
  }
  DragFinish(drop);
}

void CSolvixDlg::OnOpenReport() {
  std::vector<wchar_t> file(MAX_PATH + 1, L'\0');
  // Pairs of label and pattern, each ended by a null. The literal's own terminator supplies the
  // second null that closes the whole list.
  static const wchar_t kFilter[] = L"QrnReport Files (*.qrp)\0*.qrp\0All Files (*.*)\0*.*\0";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = Hwnd();
  ofn.lpstrFilter = kFilter;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrDefExt = L"qrp";
  ofn.Flags = OFN_HIDEREADONLY | OFN_EXPLORER;
  if (!GetOpenFileNameW(&ofn)) return;
  // The dialog may have moved the current folder, which relative paths of
  // the program (its language modules) depend on.
  SetCurrentDirectoryW(win::W(m_context.m_strModuleFolder));
  StartReportScan(win::FromW(file.data()));
}

void CSolvixDlg::OnFind() {
  CSolvixFindDlg find(m_context.m_hResources, Hwnd());
  // Anything but IDOK starts nothing, including the -1 that DoModal returns when the dialog cannot
  // be made.
  if (find.DoModal() != IDOK) return;
  StartFind(find.SearchText());
}

void CSolvixDlg::OpenGuide() {
  const int row = m_list.FirstSelected();
  if (row < 0) return;
  const WString id = m_list.GetItemText(row, 0);
  const auto* detail = reinterpret_cast<const WString*>(m_list.GetItemData(row));
  // Without a bundle (never so once start-up has passed) no page is read.
  const CRuleBundle readsNothing;
  CSolvixHtmlDlg guide(m_context.m_hResources, m_context.m_pRuleBundle ? *m_context.m_pRuleBundle : readsNothing,
                       m_context.m_strWorkFolder, m_context.m_strLanguageCode, id, detail, Hwnd());
  guide.DoModal();
}

// --- IScanWindow -------------------------------------------------------------

bool CSolvixDlg::HasWindowHandle() const { return Hwnd() && IsWindow(Hwnd()); }

void CSolvixDlg::SetStatusText(WStringView text) {
  if (IsCancelled()) return;
  HWND status = Item(IDC_STATIC_STATUS);
  if (!status) return;
  // A view need not end in a null, which SetWindowTextW requires, so the text is copied first.
  const WString copy(text);
  SetWindowTextW(status, win::W(copy));
}

// The detail string passes to the list once the row exists; if appending fails it is still owned
// here and is deleted. The row shows the description in the user's language, looked up by a
// lower-case code such as "de_de" for "de_DE", while the trace line always uses "ko_kr".
void CSolvixDlg::AddTroubleRow(const CTroubleContext& context) {
  if (IsCancelled()) return;
  const WString description = context.Description(ToLower(m_context.m_strLanguageCode));
  WString* detail = context.m_strDetail.empty() ? nullptr : new WString(context.m_strDetail);
  const int row = m_list.AppendItem(context.m_strId, reinterpret_cast<LPARAM>(detail));
  if (row < 0) {
    delete detail;
    return;
  }
  m_list.SetItemText(row, 1, description);
  m_list.FitLastColumn();
  TraceHelper::TraceTrouble(m_context.m_pTrace, u"%s : %s", context.m_strId, context.Description(u"ko_kr"));
}

std::size_t CSolvixDlg::GetRowCount() const {
  const int count = m_list.Hwnd() ? m_list.Count() : 0;
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

void CSolvixDlg::AddPlaceholderRow(WStringView id, WStringView description) {
  if (IsCancelled()) return;
  // Item data 0 means no detail: ClearResults then deletes null, and OpenGuide passes a null
  // detail.
  const int row = m_list.AppendItem(id, 0);
  if (row >= 0) m_list.SetItemText(row, 1, description);
  m_list.FitLastColumn();
}

void CSolvixDlg::SetProductMissing() { m_bProductMissing.store(true); }

void CSolvixDlg::AddUnjudgedTrouble(const CTroubleContext&) {
  if (!IsCancelled()) m_nUnjudged.fetch_add(1);
}

void CSolvixDlg::ReportTruncated(WStringView path, WStringView how) {
  if (IsCancelled()) return;
  TraceHelper::TraceError(m_context.m_pTrace, u"%s: %s", path, how);
  std::lock_guard<std::mutex> lock(m_csUnusable);
  m_strTruncatedReport = WString(path);
}

// Runs on the worker, so the note is added under the lock and keeps its own copy of the path.
// OnTimer collects the notes after the job has ended; after a cancel none are added.
void CSolvixDlg::ReportUnusableFile(UnusableFile kind, WStringView path, ErrorCode error) {
  if (IsCancelled()) return;
  std::lock_guard<std::mutex> lock(m_csUnusable);
  m_arrUnusable.push_back(UnusableFileNote{kind, WString(path), error});
}

WString CSolvixDlg::DescribeUnusableFile(const UnusableFileNote& note, WStringView name) const {
  return solvix::DescribeUnusableFile(note, name, [this](std::uint32_t id, WStringView english) {
    return LoadText(id, english);
  });
}

WString CSolvixDlg::LoadText(std::uint32_t resourceId, WStringView english) const {
  return win::LoadResourceString(m_context.m_hResources, resourceId, english);
}

}  // namespace solvix
