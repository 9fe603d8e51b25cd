// No child-process runner on Linux: Start fails as a missing program would.
#include <cerrno>
#include <utility>

#include "platform/redirector.h"

namespace solvix {

// Empty, but it must be a complete type here for unique_ptr to create and delete it.
struct CRedirector::State {};

// No child is ever started here, so there is no handle to close.
void ChildProcessHandleTraits::Close(Handle) {}
bool CChildProcess::Wait(std::uint32_t) const { return false; }
void CChildProcess::Close() { m_hProcess.Reset(); }

CRedirector::CRedirector() : m_pState(std::make_unique<State>()) {}
CRedirector::~CRedirector() { Stop(); }
void CRedirector::OnOutput(const char*) {}
void CRedirector::OnError(const char*) {}
void CRedirector::Stop() {}

bool CRedirector::Start(const ProgramLaunch&, CChildProcess* process) {
  process->Close();
  OnError("Redirect console error: 2\r\n");
  errno = ENOENT;
  return false;
}

CFileRedirector::~CFileRedirector() { Stop(); }
void CFileRedirector::OnOutput(const char*) {}

}  // namespace solvix
