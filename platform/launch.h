// How the program starts another program: always by its full path, never by a
// bare name. A bare name on a command line is looked for in the starting
// program's own folder first, and that folder (Downloads, as a rule) is one
// that any user may fill; the elevated program would run what was put there.
//
// A launch names the program twice: as the application name, which the
// system takes as it stands (no search), and quoted at the head of the
// command line, where the program itself reads its arguments. The child's
// current folder is the program's own folder, so that what the child loads
// by name is not looked for in ours.
#pragma once

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

// Made only by MakeProgramLaunch (an empty one names no program and starts
// nothing), so that no launch can carry a name to be searched for.
class ProgramLaunch {
 public:
  const WString& Program() const { return m_strProgram; }          // the full path: the application name
  const WString& CommandLine() const { return m_strCommandLine; }  // the full path in quotes, then the arguments
  const WString& Folder() const { return m_strFolder; }            // the program's folder: the child's current folder

 private:
  friend ErrorCode MakeProgramLaunch(WStringView programPath, WStringView arguments, ProgramLaunch* launch);
  WString m_strProgram;
  WString m_strCommandLine;
  WString m_strFolder;
};

// The one way a launch is built. `programPath` must be a full path (a drive
// path "C:\...", or a network path "\\server\share\..."), ending in a file
// name and holding no quote: anything else is refused with 161
// (ERROR_BAD_PATHNAME), and no program is named. `arguments` follow the
// quoted path after one blank (none when empty); the caller quotes what they
// hold.
ErrorCode MakeProgramLaunch(WStringView programPath, WStringView arguments, ProgramLaunch* launch);

// A tool that ships with the system: `fileName` in the system folder (the
// folder GetSystemDirectoryW gives, which the caller reads once).
ErrorCode MakeSystemToolLaunch(WStringView systemFolder, WStringView fileName, WStringView arguments,
                               ProgramLaunch* launch);

}  // namespace solvix
