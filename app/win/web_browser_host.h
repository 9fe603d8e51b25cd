// A child window that hosts the system's web browser control (IWebBrowser2)
// without ATL or MFC: the window is the control's site, in-place frame and
// container.
//
// Where the system has no HTML engine (a Windows without one, or Wine without
// its HTML engine), the window shows a read-only text instead, given by its
// user with each address, so the guide never hangs or shows a broken view.
#pragma once

#include <windows.h>

#include <memory>

#include "text/text.h"

namespace solvix::win {

class CBrowserSite;

class CWebBrowserHost {
 public:
  CWebBrowserHost();
  ~CWebBrowserHost();
  CWebBrowserHost(const CWebBrowserHost&) = delete;
  CWebBrowserHost& operator=(const CWebBrowserHost&) = delete;

  // Makes the view window at `rect` (client coordinates of `parent`) with the
  // given styles, and the browser control inside it when the system has an
  // HTML engine. False when not even the window can be made. COM must be
  // initialised (single-threaded) on the calling thread.
  bool Create(HWND parent, const RECT& rect, DWORD style, DWORD exStyle);
  // Releases the control and destroys the window.
  void Destroy();

  HWND Hwnd() const { return m_hWnd; }
  // True when the browser control is in place.
  bool HasBrowser() const;

  // Opens an address in the browser control; without one, the stand-in view
  // shows `standInText` (S_FALSE).
  HRESULT Navigate(WStringView address, WStringView standInText);

  // Shows `text` in place of any page: the browser control, when there is
  // one, goes, and the read-only text view takes its place.
  void ShowText(WStringView text);

  // Lets the control see keyboard messages meant for it (Tab, arrows,
  // shortcuts); true when it used the message.
  bool TranslateAccelerator(MSG* msg);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnSize(int width, int height);
  void MakeTextView();

  HWND m_hWnd = nullptr;
  HWND m_hText = nullptr;  // the stand-in view
  CBrowserSite* m_pSite = nullptr;
};

// True when the system can make an HTML document (the engine the browser
// control renders with).
bool HasHtmlEngine();

}  // namespace solvix::win
