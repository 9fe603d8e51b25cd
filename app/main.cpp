// Entry point of Solvix.exe.
#include <windows.h>

#include "app/solvix_app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  solvix::CSolvixApp app(instance);
  return app.Run();
}
