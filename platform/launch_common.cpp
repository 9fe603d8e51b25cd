#include "platform/launch.h"

namespace solvix {

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsDrivePath(WStringView path) {
  if (path.size() < 3 || path[1] != u':' || !IsSeparator(path[2])) return false;
  const char16_t drive = path[0];
  return (drive >= u'A' && drive <= u'Z') || (drive >= u'a' && drive <= u'z');
}

bool IsNetworkPath(WStringView path) {
  return path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
}

// The forms the system never searches for; on Linux also a path from "/".
bool IsFullPath(WStringView path) {
#ifndef _WIN32
  if (!path.empty() && path[0] == u'/' && !IsNetworkPath(path)) return true;
#endif
  return IsDrivePath(path) || IsNetworkPath(path);
}

}  // namespace

ErrorCode MakeProgramLaunch(WStringView programPath, WStringView arguments, ProgramLaunch* launch) {
  *launch = ProgramLaunch();
  // A quote inside the path would end the quoted name early and make the
  // rest of it arguments of some other program.
  if (!IsFullPath(programPath) || IsSeparator(programPath.back()) || programPath.find(u'"') != WStringView::npos) {
    return kErrorBadPathName;
  }
  const std::size_t cut = programPath.find_last_of(u"\\/");
  // "\\server" alone names no file.
  if (IsNetworkPath(programPath) && cut < 3) return kErrorBadPathName;
  // A root keeps its separator: "C:" alone is that drive's current folder.
  WStringView folder = programPath.substr(0, cut);
  if (!IsNetworkPath(programPath) && folder.size() <= 2) folder = programPath.substr(0, cut + 1);
  launch->m_strProgram = WString(programPath);
  launch->m_strCommandLine = u"\"" + launch->m_strProgram + u"\"";
  if (!arguments.empty()) launch->m_strCommandLine += u" " + WString(arguments);
  launch->m_strFolder = WString(folder);
  return kErrorSuccess;
}

ErrorCode MakeSystemToolLaunch(WStringView systemFolder, WStringView fileName, WStringView arguments,
                               ProgramLaunch* launch) {
  WString folder(systemFolder);
  while (folder.size() > 1 && IsSeparator(folder.back())) folder.pop_back();
  // A name with a folder of its own would leave the system folder.
  if (folder.empty() || fileName.empty() || fileName.find_first_of(u"\\/:") != WStringView::npos) {
    *launch = ProgramLaunch();
    return kErrorBadPathName;
  }
  return MakeProgramLaunch(folder + u"\\" + WString(fileName), arguments, launch);
}

}  // namespace solvix
