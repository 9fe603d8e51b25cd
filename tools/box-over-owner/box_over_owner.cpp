// A message box raised from a timer over a plain window, and nothing else of
// Solvix: no dialog framework, no resources, no manifest. With the argument
// "inside" the window is large and the box lies wholly over it; with
// "outside" the window is small and the box sticks out of it. Run under the
// test display (see show.sh) it tells whether a box that Solvix shows over
// its main window stays black because of the program or of the display.
#include <windows.h>

#include <cwchar>

namespace {

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    KillTimer(window, 1);
    MessageBoxW(window, L"A message box over its owner.", L"Message", MB_OK);
    DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int) {
  const bool inside = arguments && std::wcscmp(arguments, L"inside") == 0;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = OwnerProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"BoxOverOwner";
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  RegisterClassW(&windowClass);
  // The box comes up in the middle of the screen: a large window centred
  // there holds it wholly, a small one in a corner only in part.
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const int width = inside ? 600 : 300;
  const int height = inside ? 400 : 200;
  const int x = inside ? (area.right - width) / 2 : (area.right / 2) - width + 40;
  const int y = inside ? (area.bottom - height) / 2 : (area.bottom / 2) - height + 40;
  HWND owner = CreateWindowW(L"BoxOverOwner", inside ? L"Owner (box inside)" : L"Owner (box outside)",
                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width, height, nullptr, nullptr, instance, nullptr);
  SetTimer(owner, 1, 1000, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
