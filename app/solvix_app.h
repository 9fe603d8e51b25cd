// The application: the start-up of Solvix.exe (message filter, trace,
// privileges, command line, language, work folder), the main scan window run
// modally, and the clean-up after it.
#pragma once

#include <windows.h>

#include "text/text.h"

namespace solvix {

class CSolvixApp {
 public:
  explicit CSolvixApp(HINSTANCE instance) : m_hInstance(instance) {}
  CSolvixApp(const CSolvixApp&) = delete;
  CSolvixApp& operator=(const CSolvixApp&) = delete;

  // Does all the work of the program and returns when the main window has
  // closed (or at once after the usage box). The process exit code.
  int Run();

 private:
  HINSTANCE m_hInstance;
  WString m_strLang;       // -lang
  WString m_strExeFolder;  // -exepath up to its last backslash
};

// The usage box: no owner, caption "Solvara", OK.
void ShowUsage();

}  // namespace solvix
