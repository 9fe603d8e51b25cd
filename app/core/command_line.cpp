/*
 * Turns the argument list into options and, in the other direction, quotes one argument so that it
 * survives being split again.
 */
#include "app/core/command_line.h"

namespace solvix {

bool ParseCommandLine(const WStringArray& args, CommandLineOptions* options) {
  // Filled apart from *options, which therefore stays untouched when parsing fails halfway.
  CommandLineOptions parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const WString& arg = args[i];
    const bool isLang = StartsWith(arg, kSwitchLang);
    const bool isExePath = !isLang && StartsWith(arg, kSwitchExePath);
    if (!isLang && !isExePath) return false;
    if (i + 1 >= args.size()) return false;
    const WString& value = args[++i];
    if (isLang) {
      parsed.m_bHasLang = true;
      parsed.m_strLang = value;
      continue;
    }
    // The backslash itself is dropped: "C:\Tools\a.exe" gives "C:\Tools".
    const std::size_t slash = value.rfind(u'\\');
    if (slash == WString::npos) return false;
    parsed.m_strExeFolder = value.substr(0, slash);
  }
  *options = std::move(parsed);
  return true;
}

WString QuoteCommandLineArgument(WStringView arg) {
  WString out = u"\"";
  std::size_t backslashes = 0;
  for (const char16_t c : arg) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character shows their meaning: two before a quote
    // become five, two before a letter stay two.
    out.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
    out += c;
    backslashes = 0;
  }
  out.append(backslashes * 2, u'\\');
  out += u'"';
  return out;
}

}  // namespace solvix
