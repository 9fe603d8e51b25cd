/*
 * Finds and drives windows from outside their own thread or process, and prepares what such a test
 * runs against. The waiting functions poll a lookup through WaitUntil, and the lookups go through
 * top-level windows by class and caption prefix. Texts of a list view in another process travel
 * through a buffer allocated there. CTestInstall builds a program folder in a temporary place and
 * signs its Data folder after writes below it; CSolvixProcess then starts the program from such a
 * folder and ends it when the object goes. CUiThread runs a modal dialog beside the test, which
 * watches it through its thread id.
 */
#include "tests/app/gui_test_support.h"

#include <commctrl.h>
#include <ole2.h>
#include <shlobj.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/file.h"
#include "streams/rule_key_setting.h"
#include "tests/support/signed_data.h"
#include "tests/support/run_program.h"

namespace solvix::testing {

namespace {

std::filesystem::path Fs(const WString& path) { return std::filesystem::path(std::wstring(path.begin(), path.end())); }

struct FindRequest {
  DWORD m_dwProcessId = 0;
  DWORD m_dwThreadId = 0;
  WString m_strPrefix;
  WString m_strClass;
  HWND m_hFound = nullptr;
};

// Hidden windows are left out first, so a window counts as found only once it is shown. An empty
// class fits any window. The caption comes last, as reading it sends a message that may wait up to
// 5 seconds.
bool Matches(HWND window, const FindRequest& request) {
  if (!IsWindowVisible(window)) return false;
  if (!request.m_strClass.empty() && ClassName(window) != request.m_strClass) return false;
  return StartsWith(WindowText(window), request.m_strPrefix);
}

// TRUE goes on to the next window, FALSE stops at the first match. The process is compared before
// the rest, so windows of other programs are not asked for their caption.
BOOL CALLBACK FindInProcess(HWND window, LPARAM param) {
  auto* request = reinterpret_cast<FindRequest*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != request->m_dwProcessId || !Matches(window, *request)) return TRUE;
  request->m_hFound = window;
  return FALSE;
}

BOOL CALLBACK FindInThread(HWND window, LPARAM param) {
  auto* request = reinterpret_cast<FindRequest*>(param);
  if (!Matches(window, *request)) return TRUE;
  request->m_hFound = window;
  return FALSE;
}

// Memory in another process, freed when the object goes.
class CRemoteBuffer {
 public:
  // The process handle is borrowed and has to stay open as long as this object lives. If the
  // allocation fails, the address stays null.
  CRemoteBuffer(HANDLE process, std::size_t size) : m_hProcess(process) {
    m_pMemory = VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  ~CRemoteBuffer() {
    // MEM_RELEASE frees the whole allocation and demands a size of 0.
    if (m_pMemory) VirtualFreeEx(m_hProcess, m_pMemory, 0, MEM_RELEASE);
  }
  CRemoteBuffer(const CRemoteBuffer&) = delete;
  CRemoteBuffer& operator=(const CRemoteBuffer&) = delete;
  char* Address() const { return static_cast<char*>(m_pMemory); }
  bool Write(std::size_t offset, const void* data, std::size_t size) const {
    return WriteProcessMemory(m_hProcess, Address() + offset, data, size, nullptr);
  }
  bool Read(std::size_t offset, void* data, std::size_t size) const {
    return ReadProcessMemory(m_hProcess, Address() + offset, data, size, nullptr);
  }

 private:
  HANDLE m_hProcess;
  void* m_pMemory = nullptr;
};

constexpr std::size_t kTextChars = 4096;

}  // namespace

// Tries the condition before the first sleep and once more after the deadline, so a change during
// the last 50 ms is still seen and a timeout of zero still tests it.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return done();
    std::this_thread::sleep_for(50ms);
  }
}

WString WindowText(HWND window) {
  // WM_GETTEXT reaches windows of other processes and threads alike.
  std::vector<wchar_t> buffer(kTextChars, L'\0');
  // A window that does not answer within 5 seconds gives an empty text instead of hanging the
  // test.
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, kTextChars, reinterpret_cast<LPARAM>(buffer.data()), SMTO_NORMAL,
                           5000, &length)) {
    return {};
  }
  return WString(reinterpret_cast<const char16_t*>(buffer.data()), length);
}

WString ClassName(HWND window) {
  wchar_t name[256] = {};
  const int length = GetClassNameW(window, name, 256);
  return WString(reinterpret_cast<const char16_t*>(name), static_cast<std::size_t>(length > 0 ? length : 0));
}

HWND FindProcessWindow(DWORD processId, WStringView captionPrefix, WStringView className) {
  FindRequest request{processId, 0, WString(captionPrefix), WString(className)};
  EnumWindows(FindInProcess, reinterpret_cast<LPARAM>(&request));
  return request.m_hFound;
}

HWND FindThreadWindow(DWORD threadId, WStringView captionPrefix, WStringView className) {
  FindRequest request{0, threadId, WString(captionPrefix), WString(className)};
  EnumThreadWindows(threadId, FindInThread, reinterpret_cast<LPARAM>(&request));
  return request.m_hFound;
}

HWND WaitForProcessWindow(DWORD processId, WStringView captionPrefix, std::chrono::milliseconds timeout) {
  HWND found = nullptr;
  // The lambda stores the handle as it tests it, so the caller gets the window of the last lookup,
  // or null when time ran out.
  WaitUntil([&] { return (found = FindProcessWindow(processId, captionPrefix)) != nullptr; }, timeout);
  return found;
}

HWND WaitForThreadWindow(DWORD threadId, WStringView captionPrefix, std::chrono::milliseconds timeout) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindThreadWindow(threadId, captionPrefix)) != nullptr; }, timeout);
  return found;
}

WString MessageBoxText(HWND box) {
  // The message of a message box is its static control 0xFFFF.
  return WindowText(GetDlgItem(box, 0xFFFF));
}

namespace {
// DROPFILES followed by the file name and the two zeros that end the list.
std::string DropData(const WString& path) {
  // The size counts two characters beyond the path, and the zero fill supplies them as
  // terminators: for a path of 4 characters that is 20 + (4 + 2) * 2 = 32 bytes.
  std::string data(sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t), '\0');
  auto* drop = reinterpret_cast<DROPFILES*>(data.data());
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  memcpy(data.data() + sizeof(DROPFILES), path.c_str(), path.size() * sizeof(wchar_t));
  return data;
}
}  // namespace

void PostDroppedFile(HWND window, const WString& path) {
  const std::string data = DropData(path);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, data.size());
  memcpy(GlobalLock(memory), data.data(), data.size());
  GlobalUnlock(memory);
  // The memory is left to the receiver, as the message may still be waiting in the queue when this
  // function returns.
  PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

void PostDroppedFileToProcess(HANDLE process, HWND window, const WString& path) {
  const std::string data = DropData(path);
  // A global handle of this process means nothing in another one, so the data is put into the
  // target's memory and the message carries the address there. If that fails, no message is
  // posted.
  void* remote = VirtualAllocEx(process, nullptr, data.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!remote || !WriteProcessMemory(process, remote, data.data(), data.size(), nullptr)) return;
  PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0);
}

RECT ClientRectIn(HWND child, HWND parent) {
  RECT rc{};
  GetWindowRect(child, &rc);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

void PressButton(HWND dialog, int id) {
  // Posted, not sent: the call returns at once even when the handler opens a modal dialog or ends
  // this one.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

int CRemoteListView::Count() const {
  return static_cast<int>(SendMessageW(m_hList, LVM_GETITEMCOUNT, 0, 0));
}

WString CRemoteListView::Text(int item, int column) const {
  // One block in the control's process holds the LVITEMW and, right behind it, the text. The
  // control follows pszText in its own address space, so that pointer must be a remote one. The
  // structure is copied as it is, so both processes need the same pointer size.
  CRemoteBuffer remote(m_hProcess, sizeof(LVITEMW) + kTextChars * sizeof(wchar_t));
  if (!remote.Address()) return u"<no remote memory>";
  LVITEMW request{};
  request.iSubItem = column;
  request.cchTextMax = kTextChars;
  request.pszText = reinterpret_cast<LPWSTR>(remote.Address() + sizeof(LVITEMW));
  remote.Write(0, &request, sizeof request);
  const auto length = static_cast<std::size_t>(
      SendMessageW(m_hList, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(remote.Address())));
  std::vector<wchar_t> text(kTextChars, L'\0');
  remote.Read(sizeof(LVITEMW), text.data(), kTextChars * sizeof(wchar_t));
  return WString(reinterpret_cast<const char16_t*>(text.data()), std::min(length, kTextChars - 1));
}

WString CRemoteListView::ColumnTitle(int column) const {
  CRemoteBuffer remote(m_hProcess, sizeof(LVCOLUMNW) + kTextChars * sizeof(wchar_t));
  LVCOLUMNW request{};
  request.mask = LVCF_TEXT;
  request.cchTextMax = kTextChars;
  request.pszText = reinterpret_cast<LPWSTR>(remote.Address() + sizeof(LVCOLUMNW));
  remote.Write(0, &request, sizeof request);
  if (!SendMessageW(m_hList, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(remote.Address()))) {
    return u"<no column>";
  }
  std::vector<wchar_t> text(kTextChars, L'\0');
  remote.Read(sizeof(LVCOLUMNW), text.data(), kTextChars * sizeof(wchar_t));
  // LVM_GETCOLUMNW reports success, not a length, so the title is taken up to the first zero.
  return WString(reinterpret_cast<const char16_t*>(text.data()));
}

void CRemoteListView::Select(int item) const {
  CRemoteBuffer remote(m_hProcess, sizeof(LVITEMW));
  LVITEMW request{};
  request.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  request.state = LVIS_SELECTED | LVIS_FOCUSED;
  remote.Write(0, &request, sizeof request);
  SendMessageW(m_hList, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(remote.Address()));
}

WStringArray CRemoteListView::Rows() const {
  WStringArray rows;
  const int count = Count();
  for (int i = 0; i < count; ++i) rows.push_back(Text(i, 0) + u"|" + Text(i, 1));
  return rows;
}

bool TakeScreenshot(const std::string& name) {
  const char* dir = std::getenv("SX_SCREENSHOT_DIR");
  if (!dir || !*dir) return false;
  // The wrapper names a folder of the Linux side; Wine shows it on drive Z:.
  WString folder = FromUtf8(dir);
  if (!folder.empty() && folder[0] == u'/') folder = u"Z:" + ReplaceAll(folder, u"/", u"\\");
  const WString request = folder + u"\\" + FromUtf8(name) + u".request";
  const WString done = folder + u"\\" + FromUtf8(name) + u".done";
  // Clearing an old answer has to come before the request, or it would be taken for the new one at
  // once.
  DeleteFileW(Wc(done));
  if (WriteWholeFile(request, "") != kErrorSuccess) return false;
  return WaitUntil([&] { return GetFileAttributesW(Wc(done)) != INVALID_FILE_ATTRIBUTES; }, 30s);
}

CUiThread::CUiThread(std::function<void()> body) {
  // The id is published once OLE is ready and before the body runs, so a window may still be
  // missing when the constructor returns. The end is flagged last, after OLE has been closed on
  // this thread.
  m_thread = std::thread([this, body = std::move(body)] {
    OleInitialize(nullptr);
    m_dwId.store(GetCurrentThreadId());
    body();
    OleUninitialize();
    m_bEnded.store(true);
  });
  WaitUntil([this] { return m_dwId.load() != 0; }, 10s);
}

bool CUiThread::WaitForEnd(std::chrono::milliseconds timeout) {
  return WaitUntil([this] { return HasEnded(); }, timeout);
}

void CUiThread::Join() {
  if (m_thread.joinable()) m_thread.join();
}

WString BuildBinFolder() { return FromUtf8(BinFolder()); }

WString SampleReportPath() { return FromUtf8(SX_SAMPLE_REPORT); }

RuleFileKey ShippedRuleFileKey() {
  RuleFileKey key{};
  LoadRuleFileKey(CRuleBundle::Unsigned(BuildBinFolder() + u"\\Data"), &key);
  return key;
}

CTestInstall::CTestInstall() : m_strFolder(m_dir.W()) {
  const WString bin = BuildBinFolder();
  std::filesystem::copy_file(Fs(bin + u"\\Solvix.exe"), Fs(m_strFolder + u"\\Solvix.exe"));
  std::filesystem::copy_file(Fs(bin + u"\\BldInfo.ini"), Fs(m_strFolder + u"\\BldInfo.ini"));
  std::filesystem::copy(Fs(bin + u"\\nls"), Fs(m_strFolder + u"\\nls"), std::filesystem::copy_options::recursive);
}

WString CTestInstall::Path(std::string_view relative) const {
  return m_strFolder + u"\\" + ReplaceAll(FromUtf8(relative), u"/", u"\\");
}

void CTestInstall::CopyShippedData() {
  // Copying throws if one of the files is already there, so this goes before other writes of the
  // same files.
  std::filesystem::copy(Fs(BuildBinFolder() + u"\\Data"), Fs(Path("Data")), std::filesystem::copy_options::recursive);
}

void CTestInstall::WriteRules(WStringView productText, const std::map<std::string, WString>& troubles) {
  std::filesystem::create_directories(Fs(Path("Data/Troubles")));
  std::filesystem::copy_file(Fs(BuildBinFolder() + u"\\Data\\Solvara.ini"), Fs(Path("Data/Solvara.ini")),
                             std::filesystem::copy_options::overwrite_existing);
  const RuleFileKey key = ShippedRuleFileKey();
  // Each write signs the Data folder anew, so the signature left at the end covers the rules and
  // the copied Solvara.ini.
  WriteFile("Data/product.db", EncipherRuleText(key, productText));
  for (const auto& [name, text] : troubles) WriteFile("Data/Troubles/" + name + ".db", EncipherRuleText(key, text));
}

void CTestInstall::WriteGuidePage(WStringView id, WStringView language, bool withDataFolder) {
  const std::string idText = ToUtf8(id);
  const std::string lang = ToUtf8(language);
  const std::string folder = "Data/Guide/BRVDG-" + idText + "/" + lang;
  std::filesystem::create_directories(Fs(Path(folder)));
  // The script path climbs two folders from the page: from Data/Guide/BRVDG-77/ko_kr it leads to
  // Data/Guide/77/ko_kr/data.xml.
  WriteFile(folder + "/BRVDG-" + idText + ".html",
            "<html><body><h1>Guide " + idText + "</h1><script src=\"../../" + idText + "/" + lang +
                "/data.xml\"></script></body></html>");
  if (withDataFolder) std::filesystem::create_directories(Fs(Path("Data/Guide/" + idText + "/" + lang)));
}

void CTestInstall::RemoveLanguageModules() { std::filesystem::remove_all(Fs(Path("nls"))); }

// Signing depends on the relative path beginning with exactly "Data/", forward slash included, and
// follows the write so that it covers the new bytes.
void CTestInstall::WriteFile(std::string_view relative, std::string_view bytes) const {
  const WString path = Path(relative);
  std::filesystem::create_directories(Fs(path.substr(0, path.rfind(u'\\'))));
  WriteWholeFile(path, bytes);
  // Data the program takes is signed, as the build signs what it ships.
  if (relative.substr(0, 5) == "Data/") SignTestData(Path("Data"));
}

// Termination is not complete when TerminateProcess returns, hence the wait of up to 10 seconds
// before the handles are closed.
CSolvixProcess::~CSolvixProcess() {
  if (m_info.hProcess) {
    if (IsRunning()) {
      TerminateProcess(m_info.hProcess, 1);
      WaitForSingleObject(m_info.hProcess, 10000);
    }
    CloseHandle(m_info.hProcess);
  }
  if (m_info.hThread) CloseHandle(m_info.hThread);
}

bool CSolvixProcess::Start(const WString& folder, const WString& arguments,
                           const std::map<WString, WString>& environment) {
  // This process's environment with the additions, as a block.
  std::map<WString, WString> variables;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
      const WString entry = reinterpret_cast<const char16_t*>(p);
      // The search starts at 1 because Windows keeps entries whose name begins with an equals
      // sign: "=C:=C:\dir" splits at position 3 into "=C:" and "C:\dir".
      const std::size_t eq = entry.find(u'=', 1);
      if (eq != WString::npos) variables[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    FreeEnvironmentStringsW(block);
  }
  for (const auto& [name, value] : environment) variables[name] = value;
  WString block;
  // Entries end with a zero and one more zero ends the block, so A=1 and B=2 become "A=1", zero,
  // "B=2", zero, zero.
  for (const auto& [name, value] : variables) block += name + u"=" + value + WString(1, u'\0');
  block += u'\0';

  WString commandLine = u"\"" + folder + u"\\Solvix.exe\"";
  if (!arguments.empty()) commandLine += u" " + arguments;
  // CreateProcessW may write into the command line, so it gets a buffer of its own that can be
  // changed.
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                     const_cast<char16_t*>(block.data()), Wc(folder), &startup, &m_info)) {
    m_dwStartError = 0;
    return true;
  }
  m_dwStartError = GetLastError();
  return false;
}

HWND CSolvixProcess::MainWindow(std::chrono::milliseconds timeout) {
  return WaitForProcessWindow(Id(), u"Quorin Vaultline", timeout);
}

bool CSolvixProcess::WaitForExit(std::chrono::milliseconds timeout) {
  return WaitForSingleObject(m_info.hProcess, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

bool CSolvixProcess::IsRunning() const {
  // A timeout of 0 just looks at the state without waiting; a process that was not started counts
  // as not running.
  return m_info.hProcess && WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT;
}

}  // namespace solvix::testing
