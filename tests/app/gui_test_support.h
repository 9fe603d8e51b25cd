// Helpers for the tests that drive the real windows of Solvix, in this
// process (dialogs run on a thread of their own) or in a started Solvix.exe:
// finding windows, reading their texts and list rows, pressing buttons,
// screenshots, and a program folder with its data to start Solvix.exe from.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "streams/secure_stream.h"
#include "tests/support/temp_dir.h"
#include "text/text.h"

namespace solvix::testing {

using namespace std::chrono_literals;

inline const wchar_t* Wc(const WString& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// Polls `done` every 50 ms until it holds or the time is up; its last answer.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s);

WString WindowText(HWND window);
WString ClassName(HWND window);
// The visible top-level windows of a process or of a thread, with the given
// class ("#32770" for dialogs and message boxes) and a caption that begins
// with `captionPrefix`.
HWND FindProcessWindow(DWORD processId, WStringView captionPrefix, WStringView className = u"#32770");
HWND FindThreadWindow(DWORD threadId, WStringView captionPrefix, WStringView className = u"#32770");
// Waits for such a window.
HWND WaitForProcessWindow(DWORD processId, WStringView captionPrefix, std::chrono::milliseconds timeout = 30s);
HWND WaitForThreadWindow(DWORD threadId, WStringView captionPrefix, std::chrono::milliseconds timeout = 30s);

// The text of a message box.
WString MessageBoxText(HWND box);
// Drops a file onto a window the way the shell does: the drop data in
// global memory, handed over with WM_DROPFILES (the receiver frees it).
void PostDroppedFile(HWND window, const WString& path);
// The same for a window of another process. The drop data must lie in the
// receiver's memory, so it is written there; the receiver's DragFinish then
// hands memory to its heap that the heap never gave out, which Wine refuses
// harmlessly (a page per drop stays behind until the program ends).
void PostDroppedFileToProcess(HANDLE process, HWND window, const WString& path);
// A child window's rectangle in its parent's client coordinates.
RECT ClientRectIn(HWND child, HWND parent);
// Presses a button of a dialog the way a click does (the command arrives
// through the dialog's own message loop).
void PressButton(HWND dialog, int id);

// A list view of another process: rows are read through memory of that
// process. Also works for a list of this process.
class CRemoteListView {
 public:
  CRemoteListView(HANDLE process, HWND list) : m_hProcess(process), m_hList(list) {}
  int Count() const;
  WString Text(int item, int column) const;
  WString ColumnTitle(int column) const;
  void Select(int item) const;
  // Every row as "id|description".
  WStringArray Rows() const;

 private:
  HANDLE m_hProcess;
  HWND m_hList;
};

// Asks the display's screenshot watcher (cmake/xvfb-run-wine.sh) for a
// picture of the whole display, saved as <name>.png; false when no watcher
// answers (no SX_SCREENSHOT_DIR, or not run under the wrapper).
bool TakeScreenshot(const std::string& name);

// A program folder to start Solvix.exe from: the program, its language
// modules and BldInfo.ini copied from the build, and a Data folder that a
// test fills (with the shipped data copied from the build, or rules of its own).
class CTestInstall {
 public:
  CTestInstall();
  const WString& Folder() const { return m_strFolder; }
  WString Path(std::string_view relative) const;

  // Copies bin/Data of the build (shipped rules, settings, guide pages).
  void CopyShippedData();
  // Writes Data\Solvara.ini (the shipped one, so its report labels come
  // along) and enciphers the given rule texts with its key: product.db and
  // Troubles\<name>.db.
  void WriteRules(WStringView productText, const std::map<std::string, WString>& troubles);
  // Data\Guide\BRVDG-<id>\<language>\BRVDG-<id>.html, and the folder for
  // its data.xml when `withDataFolder`.
  void WriteGuidePage(WStringView id, WStringView language, bool withDataFolder);
  void RemoveLanguageModules();
  // A file below the program folder; one below Data\ signs the folder
  // again with the build's key (tests/support/signed_data.h).
  void WriteFile(std::string_view relative, std::string_view bytes) const;

 private:
  TempDir m_dir;
  WString m_strFolder;
};

// Solvix.exe started from a program folder, ended (if still running) when the
// object goes.
class CSolvixProcess {
 public:
  CSolvixProcess() = default;
  ~CSolvixProcess();
  CSolvixProcess(const CSolvixProcess&) = delete;
  CSolvixProcess& operator=(const CSolvixProcess&) = delete;

  // `environment` adds variables (NAME=value) to this process's own.
  bool Start(const WString& folder, const WString& arguments,
             const std::map<WString, WString>& environment = {});
  DWORD Id() const { return m_info.dwProcessId; }
  HANDLE Handle() const { return m_info.hProcess; }
  // GetLastError of a Start that failed, for the failure message.
  DWORD StartError() const { return m_dwStartError; }
  // The main window ("Quorin Vaultline ..."), waited for.
  HWND MainWindow(std::chrono::milliseconds timeout = 60s);
  bool WaitForExit(std::chrono::milliseconds timeout = 30s);
  bool IsRunning() const;

 private:
  PROCESS_INFORMATION m_info{};
  DWORD m_dwStartError = 0;
};

// A thread with a single-threaded COM apartment that runs a dialog (or any
// body) of this process, so that the test's own thread can drive it.
class CUiThread {
 public:
  explicit CUiThread(std::function<void()> body);
  ~CUiThread() { Join(); }
  CUiThread(const CUiThread&) = delete;
  CUiThread& operator=(const CUiThread&) = delete;

  DWORD Id() const { return m_dwId; }
  bool HasEnded() const { return m_bEnded.load(); }
  // Waits for the body to return; false when it has not within the time.
  bool WaitForEnd(std::chrono::milliseconds timeout = 30s);
  void Join();

 private:
  std::atomic<DWORD> m_dwId{0};
  std::atomic<bool> m_bEnded{false};
  std::thread m_thread;
};

// The key the shipped settings file names.
RuleFileKey ShippedRuleFileKey();
// The build's bin folder, where the test executables lie.
WString BuildBinFolder();
// The sample report of the source tree.
WString SampleReportPath();

}  // namespace solvix::testing
