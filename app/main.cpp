// Entry point of Solvix.exe.
#include <windows.h>

#include "app/solvix_app.h"
#include "platform/system_helpers.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // Before anything can load a DLL by name.
  solvix::RestrictDllSearchToSystem32();
  solvix::CSolvixApp app(instance);
  return app.Run();
}
