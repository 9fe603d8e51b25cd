#include "app/win/dialog.h"

#include <algorithm>
#include <vector>

namespace solvix::win {

namespace {

// Centres a window over its owner, or over the work area of its monitor
// when it has none (or the owner is hidden or minimised).
void CenterWindow(HWND window, HWND owner) {
  RECT rc{};
  GetWindowRect(window, &rc);
  RECT area{};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(owner ? owner : window, MONITOR_DEFAULTTONEAREST), &monitor);
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) {
    GetWindowRect(owner, &area);
  } else {
    area = monitor.rcWork;
  }
  const int width = rc.right - rc.left;
  const int height = rc.bottom - rc.top;
  int x = area.left + (area.right - area.left - width) / 2;
  int y = area.top + (area.bottom - area.top - height) / 2;
  // Keep the caption on the screen.
  x = std::max<int>(monitor.rcWork.left, std::min<int>(x, monitor.rcWork.right - width));
  y = std::max<int>(monitor.rcWork.top, std::min<int>(y, monitor.rcWork.bottom - height));
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

WString GetWindowString(HWND window) {
  if (!window) return {};
  const int length = GetWindowTextLengthW(window);
  std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 2, L'\0');
  GetWindowTextW(window, buffer.data(), length + 1);
  return FromW(buffer.data());
}

WString LoadResourceString(HINSTANCE module, UINT id) {
  // With a zero buffer size LoadStringW hands out a pointer into the
  // resource itself; the text there is not terminated.
  const wchar_t* text = nullptr;
  const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || !text) return {};
  return FromW(text, static_cast<std::size_t>(length));
}

WString LoadResourceString(HINSTANCE module, UINT id, WStringView english) {
  WString text = LoadResourceString(module, id);
  return text.empty() ? WString(english) : text;
}

int ScreenDpi() {
  struct CScreenDc {
    HDC m_hDc = GetDC(nullptr);
    ~CScreenDc() {
      if (m_hDc) ReleaseDC(nullptr, m_hDc);
    }
  } screen;
  return screen.m_hDc ? GetDeviceCaps(screen.m_hDc, LOGPIXELSX) : 96;
}

CDialog::CDialog(HINSTANCE resources, UINT templateId, HWND parent)
    : m_hResources(resources), m_nTemplateId(templateId), m_hParent(parent) {}

CDialog::~CDialog() {
  if (m_hWnd) DestroyWindow(m_hWnd);
}

SIZE CDialog::TemplateClientSize() const {
  SIZE size{0, 0};
  HRSRC found = FindResourceW(m_hResources, MAKEINTRESOURCEW(m_nTemplateId), MAKEINTRESOURCEW(5));  // RT_DIALOG
  HGLOBAL loaded = found ? LoadResource(m_hResources, found) : nullptr;
  const auto* bytes = loaded ? static_cast<const unsigned char*>(LockResource(loaded)) : nullptr;
  const DWORD length = found ? SizeofResource(m_hResources, found) : 0;
  if (!bytes || length < 26 || !m_hWnd) return size;
  auto word = [bytes](std::size_t at) { return static_cast<short>(bytes[at] | (bytes[at + 1] << 8)); };
  // DLGTEMPLATEEX begins with version 1 and the signature 0xFFFF; cx and cy
  // follow x and y in both forms.
  const bool extended = word(0) == 1 && static_cast<unsigned short>(word(2)) == 0xFFFF;
  const std::size_t at = extended ? 22 : 14;
  RECT rc{0, 0, word(at), word(at + 2)};
  if (!MapDialogRect(m_hWnd, &rc)) return size;
  size.cx = rc.right;
  size.cy = rc.bottom;
  return size;
}

void CDialog::RouteSizing(CResizer& resizer, std::function<void()> afterSize) {
  OnMessage(WM_SIZE, [&resizer, afterSize = std::move(afterSize)](WPARAM kind, LPARAM size) {
    resizer.OnSize(static_cast<UINT>(kind), LOWORD(size), HIWORD(size));
    if (afterSize) afterSize();
    return TRUE;
  });
  OnMessage(WM_GETMINMAXINFO, [&resizer](WPARAM, LPARAM info) {
    resizer.OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(info));
    return TRUE;
  });
}

void CDialog::SetItemText(int id, WStringView text) const {
  const WString copy(text);
  SetDlgItemTextW(m_hWnd, id, W(copy));
}

INT_PTR CDialog::DoModal() {
  m_bEndModal = false;
  m_nResult = -1;
  const bool parentWasEnabled = m_hParent && IsWindowEnabled(m_hParent);
  m_hWnd = CreateDialogParamW(m_hResources, MAKEINTRESOURCEW(m_nTemplateId), m_hParent, DialogProc,
                              reinterpret_cast<LPARAM>(this));
  if (!m_hWnd) return -1;
  if (parentWasEnabled) EnableWindow(m_hParent, FALSE);
  if (!m_bEndModal) {
    CenterWindow(m_hWnd, m_hParent);
    ShowWindow(m_hWnd, SW_SHOWNORMAL);
    UpdateWindow(m_hWnd);
  }

  MSG msg;
  bool quit = false;
  while (!m_bEndModal) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // A quit request ends this loop and is passed on to the loop outside.
      quit = true;
      break;
    }
    if (got < 0) break;
    if (PreTranslateMessage(&msg)) continue;
    if (IsDialogMessageW(m_hWnd, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }

  // The owner gets its enabled state back before this window goes, so that
  // the system activates it rather than some other program's window.
  if (parentWasEnabled) EnableWindow(m_hParent, TRUE);
  if (m_hParent && GetActiveWindow() == m_hWnd) SetActiveWindow(m_hParent);
  OnDestroyWindow();
  HWND window = m_hWnd;
  DestroyWindow(window);
  m_hWnd = nullptr;
  if (quit) PostQuitMessage(static_cast<int>(msg.wParam));
  return m_nResult;
}

void CDialog::EndModal(INT_PTR result) {
  m_nResult = result;
  m_bEndModal = true;
  // Wakes the loop in case it waits for a message.
  if (m_hWnd) PostMessageW(m_hWnd, WM_NULL, 0, 0);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CDialog* self = nullptr;
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<CDialog*>(lParam);
    self->m_hWnd = window;
    SetWindowLongPtrW(window, DWLP_USER, lParam);
  } else {
    self = reinterpret_cast<CDialog*>(GetWindowLongPtrW(window, DWLP_USER));
  }
  if (!self) return FALSE;
  return self->HandleMessage(message, wParam, lParam);
}

INT_PTR CDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog() ? TRUE : FALSE;
  if (message == WM_COMMAND) {
    const int id = LOWORD(wParam);
    auto it = m_mapCommands.find(id);
    if (it != m_mapCommands.end()) {
      // Copy: the handler may change the map while it runs.
      auto handler = it->second;
      handler();
      return TRUE;
    }
    if (id == IDOK || id == IDCANCEL) {
      EndModal(id);
      return TRUE;
    }
  }
  if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    auto it = m_mapNotifies.find({static_cast<int>(header->idFrom), header->code});
    if (it != m_mapNotifies.end()) {
      auto handler = it->second;
      const INT_PTR result = handler(header);
      SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
      return TRUE;
    }
  }
  auto it = m_mapMessages.find(message);
  if (it != m_mapMessages.end()) {
    auto handler = it->second;
    return handler(wParam, lParam);
  }
  return FALSE;
}

}  // namespace solvix::win
