// A small dialog framework: a dialog made from a resource template, run
// modally with a message loop of its own (so that a dialog can look at
// keyboard messages before the dialog manager does), with a message map of
// handlers per message, per command and per notification.
//
// Windows only. Every call is made on the thread that runs the dialog.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <utility>

#include "app/win/resizer.h"
#include "platform/win_handle.h"
#include "text/text.h"

namespace solvix::win {

// The text of a window (a control, a caption).
WString GetWindowString(HWND window);
// A string resource of `module`; empty when it has none.
WString LoadResourceString(HINSTANCE module, UINT id);
// The same, or `english` where the module has no such string.
WString LoadResourceString(HINSTANCE module, UINT id, WStringView english);
// The display's dots per inch (96 at 100%, 144 at 150%).
int ScreenDpi();

class CDialog {
 public:
  // The template is taken from `resources` (the executable or a language
  // module); `parent` is disabled while the dialog runs.
  CDialog(HINSTANCE resources, UINT templateId, HWND parent);
  virtual ~CDialog();
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // Shows the dialog and runs its message loop until EndModal. Returns the
  // result given to EndModal, or -1 when the dialog cannot be made.
  INT_PTR DoModal();
  // Ends the modal loop after the current message. The window is destroyed
  // (OnDestroyWindow first) when the loop returns.
  void EndModal(INT_PTR result);

  HWND Hwnd() const { return m_hWnd; }
  HINSTANCE Resources() const { return m_hResources; }
  // The client size the template asks for, in pixels of this dialog (its
  // dialog units mapped); {0, 0} when the template cannot be read. The
  // system may have made the window smaller than that (no window is made
  // larger than the screen).
  SIZE TemplateClientSize() const;
  HWND Item(int id) const { return GetDlgItem(m_hWnd, id); }
  WString ItemText(int id) const { return GetWindowString(Item(id)); }
  void SetItemText(int id, WStringView text) const;

 protected:
  using MessageHandler = std::function<INT_PTR(WPARAM, LPARAM)>;
  using NotifyHandler = std::function<INT_PTR(NMHDR*)>;

  // The message map. A handler's answer is the dialog procedure's result for
  // that message (TRUE: handled).
  void OnMessage(UINT message, MessageHandler handler) { m_mapMessages[message] = std::move(handler); }
  void OnCommand(int id, std::function<void()> handler) { m_mapCommands[id] = std::move(handler); }
  void OnNotify(int id, UINT code, NotifyHandler handler) { m_mapNotifies[{id, code}] = std::move(handler); }

  // Hands WM_SIZE and WM_GETMINMAXINFO to a resizer; `afterSize` (when
  // given) runs once the controls have their new places.
  void RouteSizing(CResizer& resizer, std::function<void()> afterSize = {});

  // After the controls exist. True lets the dialog manager set the focus.
  virtual bool OnInitDialog() { return true; }
  // Each message of the loop before the dialog manager sees it; true when
  // the message has been dealt with.
  virtual bool PreTranslateMessage(MSG* msg) { return false; }
  // Just before the window is destroyed, however the dialog ended.
  virtual void OnDestroyWindow() {}

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  HINSTANCE m_hResources;
  UINT m_nTemplateId;
  HWND m_hParent;
  HWND m_hWnd = nullptr;
  bool m_bEndModal = false;
  INT_PTR m_nResult = -1;
  std::map<UINT, MessageHandler> m_mapMessages;
  std::map<int, std::function<void()>> m_mapCommands;
  std::map<std::pair<int, UINT>, NotifyHandler> m_mapNotifies;
};

}  // namespace solvix::win
