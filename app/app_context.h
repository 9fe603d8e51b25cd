// What start-up hands to the windows: the resources in the chosen language,
// the program's folders, the language code, the trace log and the engine.
// Built once by the application; the windows borrow it.
#pragma once

#include <windows.h>

#include "text/text.h"

namespace solvix {

namespace TraceHelper {
class CTraceLog;
}
class CEngineServices;
class ICommandRunner;
class CRuleBundle;

struct CAppContext {
  HINSTANCE m_hExe = nullptr;        // the executable: icon and accelerators
  HINSTANCE m_hResources = nullptr;  // dialogs and strings: the language module, else the executable
  WString m_strModuleFolder;         // the executable's folder
  WString m_strExeFolder;            // -exepath: where the report viewer lies (empty: the executable's folder)
  WString m_strWorkFolder;           // the work folder made at start-up
  WString m_strDataFolder;           // the rule files and guide pages
  const CRuleBundle* m_pRuleBundle = nullptr;  // the data folder as it may be read (the guide pages too)
  // Why the data folder does not match its signed manifest; empty when the
  // rules may run. The window then shows it and starts no run at all: every
  // kind of run carries out what the rules say.
  WString m_strRulesProblem;
  WString m_strLanguageCode;         // e.g. "ko_kr", or "en_US"
  TraceHelper::CTraceLog* m_pTrace = nullptr;
  CEngineServices* m_pEngine = nullptr;
  ICommandRunner* m_pCommandRunner = nullptr;  // starts the report viewer
};

}  // namespace solvix
