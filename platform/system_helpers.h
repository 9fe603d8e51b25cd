// Small shared system functions: folder trees, starting a command line,
// privileges, the message filter of an elevated process, the program folder
// and the tick counter. None of them keeps state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/errors.h"
#include "platform/launch.h"
#include "text/text.h"

namespace solvix {

// Makes every missing folder of `path` and lists the folders it made, in the
// order made. The path must be absolute: a drive path ("C:\x") or a network
// path ("\\server\share\x"); on Linux also a path from "/". Returns false
// for any other path and when a creation failed (the folders made before it
// stay and are listed). New folders get the default security of their parent.
bool CreateFolderTree(WStringView path, WStringArray* made);

// Removes a folder with everything below it, read-only files included. A link
// inside the tree, or in the folder's own place, is removed as a link; what
// it points at is left alone, also when the link is put there while the tree
// goes (on Windows every entry is opened without following links, and each
// folder is held so that nobody can rename it or put a link in its place
// until its entries are gone). Returns true when the folder itself was
// removed.
bool DeleteFolderTree(WStringView folder);

// Starts a program by its full path (platform/launch.h) and, with `wait`,
// waits for it to end. Returns true when the process was started; a command
// line of 4096 characters or more is refused. Not available on Linux (always
// false there).
bool RunCommand(const ProgramLaunch& launch, bool wait);

// Enables or disables one privilege of the process token by name
// ("SeDebugPrivilege"; attributes 2 = enabled). Returns the attribute bits of
// the previous state, or 0 when any step failed (always 0 on Linux).
std::uint32_t EnablePrivilege(WStringView privilegeName, std::uint32_t attributes);

// Lets a window message through the message filter of an elevated process
// (action 1 adds, 2 removes). 0 when the system has no such filter.
int AllowWindowMessage(std::uint32_t message, std::uint32_t action);

// The folder of the running executable, without a trailing separator; empty
// when it cannot be read.
WString GetModuleFolder();

// The first call of each program. Later DLL loads by name (the delay-loaded
// system DLLs among them) look in System32 only, never in the program's
// folder or the current one, which a user without rights may fill. Systems
// without SetDefaultDllDirectories (Windows 7 before its 2011 update) keep
// at least the current folder out. False when only that much was possible
// (always true on Linux).
bool RestrictDllSearchToSystem32();

// Milliseconds since the system started, wrapping at 2^32 like GetTickCount.
std::uint32_t TickCount();

// What checks use to start other programs, so that a test can watch the
// command lines instead of running them.
class ICommandRunner {
 public:
  virtual ~ICommandRunner() = default;
  virtual bool Run(const ProgramLaunch& launch, bool wait) = 0;
};

// The real one: RunCommand.
class CCommandRunner : public ICommandRunner {
 public:
  bool Run(const ProgramLaunch& launch, bool wait) override { return RunCommand(launch, wait); }
};

}  // namespace solvix
