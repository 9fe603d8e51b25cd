#include "app/win/resizer.h"

#include <algorithm>

namespace solvix::win {

namespace {
LayoutRect ClientRectOf(HWND child, HWND parent) {
  RECT rc{};
  GetWindowRect(child, &rc);
  // A RECT is passed as two points, so both corners go from screen to parent client coordinates in
  // one call.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
  return {rc.left, rc.top, rc.right, rc.bottom};
}
}  // namespace

void CResizer::Attach(HWND dialog, SIZE templateClient) {
  m_hDialog = dialog;
  RECT client{};
  GetClientRect(dialog, &client);
  if (templateClient.cx > 0 && templateClient.cy > 0) client = {0, 0, templateClient.cx, templateClient.cy};

  LONG_PTR style = GetWindowLongPtrW(dialog, GWL_STYLE);
  LONG_PTR exStyle = GetWindowLongPtrW(dialog, GWL_EXSTYLE);
  style = (style & ~static_cast<LONG_PTR>(DS_MODALFRAME)) | WS_THICKFRAME;
  exStyle &= ~static_cast<LONG_PTR>(WS_EX_DLGMODALFRAME);
  SetWindowLongPtrW(dialog, GWL_STYLE, style);
  SetWindowLongPtrW(dialog, GWL_EXSTYLE, exStyle);

  RECT outer = client;
  AdjustWindowRectEx(&outer, static_cast<DWORD>(style), GetMenu(dialog) != nullptr, static_cast<DWORD>(exStyle));
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  SetWindowPos(dialog, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  m_ptMinTrack = {width, height};

  // The layout starts from the template's client area; the window's own may
  // be smaller (the system keeps new windows within the screen), and
  // FitToWorkArea lays the controls out for it.
  m_layout.SetOriginalSize(client.right, client.bottom);

  const int gripWidth = GetSystemMetrics(SM_CXVSCROLL);
  const int gripHeight = GetSystemMetrics(SM_CYHSCROLL);
  m_hGrip = CreateWindowExW(0, L"SCROLLBAR", nullptr,
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN,
                            client.right - gripWidth, client.bottom - gripHeight, gripWidth, gripHeight, dialog,
                            nullptr, nullptr, nullptr);
  if (m_hGrip) {
    SetWindowPos(m_hGrip, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    AddAnchor(m_hGrip, kAnchorBottomRight, kAnchorBottomRight);
  }
}

void CResizer::AddAnchor(int id, Anchor topLeft, Anchor bottomRight) {
  if (HWND child = GetDlgItem(m_hDialog, id)) AddAnchor(child, topLeft, bottomRight);
}

void CResizer::AddAnchor(HWND child, Anchor topLeft, Anchor bottomRight) {
  m_layout.Add(GetDlgCtrlID(child), ClientRectOf(child, m_hDialog), topLeft, bottomRight);
  m_arrWindows.push_back(child);
}

void CResizer::FitToWorkArea() {
  if (!m_hDialog) return;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(m_hDialog, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const LayoutRect area{monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right, monitor.rcWork.bottom};
  m_ptMinTrack.x = std::min<LONG>(m_ptMinTrack.x, area.Width());
  m_ptMinTrack.y = std::min<LONG>(m_ptMinTrack.y, area.Height());
  RECT rc{};
  GetWindowRect(m_hDialog, &rc);
  const LayoutRect window{rc.left, rc.top, rc.right, rc.bottom};
  const LayoutRect fitted = FitWithin(window, area);
  if (fitted != window) {
    SetWindowPos(m_hDialog, nullptr, fitted.m_nLeft, fitted.m_nTop, fitted.Width(), fitted.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT client{};
  GetClientRect(m_hDialog, &client);
  OnSize(SIZE_RESTORED, client.right, client.bottom);
}

void CResizer::OnSize(UINT kind, int width, int height) {
  // A minimized window reports a client size of zero, which would squeeze the anchored controls.
  if (!m_hDialog || kind == SIZE_MINIMIZED) return;
  if (m_hGrip) ShowWindow(m_hGrip, kind == SIZE_MAXIMIZED ? SW_HIDE : SW_SHOW);
  HDWP batch = BeginDeferWindowPos(static_cast<int>(m_arrWindows.size()));
  for (std::size_t i = 0; i < m_arrWindows.size(); ++i) {
    const LayoutRect r = m_layout.Place(i, width, height);
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (batch) {
      // The call may return a different handle, so the result must replace the batch each time.
      batch = DeferWindowPos(batch, m_arrWindows[i], nullptr, r.m_nLeft, r.m_nTop, r.Width(), r.Height(), flags);
    } else {
      SetWindowPos(m_arrWindows[i], nullptr, r.m_nLeft, r.m_nTop, r.Width(), r.Height(), flags);
    }
  }
  if (batch) EndDeferWindowPos(batch);
  // Group boxes and static texts keep bits of their old frames otherwise.
  InvalidateRect(m_hDialog, nullptr, TRUE);
}

void CResizer::OnGetMinMaxInfo(MINMAXINFO* info) const {
  if (!m_hDialog) return;
  info->ptMinTrackSize = m_ptMinTrack;
}

}  // namespace solvix::win
