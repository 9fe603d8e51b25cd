// Svchk.qrn, the check marker. Started at a place where the scanner wants to
// know whether programs may run, it announces itself through a named event
// and waits until the scanner has seen it (the scanner sets the event), then
// ends. It never stays behind for long: after a minute without an answer it
// ends on its own.
#include <windows.h>

#include "platform/check_marker.h"
#include "platform/win_handle.h"

namespace {

constexpr DWORD kGiveUpMs = 60 * 1000;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const auto* name = reinterpret_cast<const wchar_t*>(solvix::kCheckMarkerEventName.data());
  const solvix::win::CScopedHandle event(CreateEventW(nullptr, TRUE, FALSE, name));
  if (!event) return 1;
  return WaitForSingleObject(event.Get(), kGiveUpMs) == WAIT_OBJECT_0 ? 0 : 2;
}
