// The folders of the computer that the rule variables name: shell folders,
// the temporary folder and the long form of a path.
//
// Checks and the variable manager reach them through IShellFolders, so that
// tests give their own. On Linux every shell folder is "not found"; the
// temporary folder is the real one there too.
#pragma once

#include <memory>

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

// The shell's folder numbers (CSIDL values).
enum class ShellFolder : int {
  kDesktop = 0,
  kPersonal = 5,
  kAppData = 26,
  kLocalAppData = 28,
  kWindows = 36,
  kSystem = 37,
  kProgramFiles = 38,
  kProfile = 40,
  kProgramFilesCommon = 43,
};

class IShellFolders {
 public:
  virtual ~IShellFolders() = default;
  // The folder as the shell gives it (without creating it); 1168 when the
  // shell has none.
  virtual ErrorCode GetShellFolder(ShellFolder folder, WString* path) = 0;
  // The temporary folder, with its trailing separator, as GetTempPathW gives it.
  virtual ErrorCode GetTempFolder(WString* path) = 0;
  // The long form of an existing path; the error of the conversion otherwise.
  virtual ErrorCode ToLongPath(WStringView path, WString* longPath) = 0;
};

// The computer's own folders (Win32 shell on Windows, the Linux stand-in elsewhere).
std::unique_ptr<IShellFolders> CreateSystemShellFolders();

}  // namespace solvix
