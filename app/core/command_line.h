// The command line of Solvix.exe and its usage box.
//
//   Solvix.exe [-lang CODE] [-exepath FULL-PATH-OF-AN-EXECUTABLE]
//
// Kept apart from the window code so that the rules of the switches can be
// tested on every platform.
#pragma once

#include "text/text.h"

namespace solvix {

inline constexpr WStringView kSwitchLang = u"-lang";
inline constexpr WStringView kSwitchExePath = u"-exepath";

inline constexpr WStringView kUsageCaption = u"Solvara";
inline constexpr WStringView kUsageText = u"Example :\nSolvix.exe -lang \"ko_kr\"\n";

struct CommandLineOptions {
  bool m_bHasLang = false;  // -lang was given (its value may still be empty)
  WString m_strLang;        // e.g. "ko_kr"
  WString m_strExeFolder;   // the -exepath value up to its last backslash
};

// `arg` in double quotes as the C runtime's splitting (and
// CommandLineToArgvW) takes it back: a double quote inside is escaped, and
// the backslashes before an escaped quote or the closing quote are doubled.
WString QuoteCommandLineArgument(WStringView arg);

// `args` are the arguments after the program name. A switch is recognised by
// its leading text alone (case-sensitive), so "-language" counts as -lang, and
// takes the next argument as its value; a later switch overrides an earlier
// one. Returns false, and the usage box is due, for a switch without a value,
// an -exepath value without a backslash, or any other argument.
bool ParseCommandLine(const WStringArray& args, CommandLineOptions* options);

}  // namespace solvix
