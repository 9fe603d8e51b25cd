#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/launch_win.h"
#include "platform/redirector.h"
#include "platform/win_handle.h"

namespace solvix {

using win::CScopedHandle;

namespace {

constexpr DWORD kDrainPieceBytes = 255;
constexpr DWORD kReaderWaitMs = 100;
constexpr DWORD kStopWaitMs = 5000;

}  // namespace

// The reader uses the pipe and the process handle while it runs, and closes
// them at its end. The thread handle and the stop event belong to the owner
// alone: the owner's Stop waits for the reader before it closes anything, so
// the two never close a handle the other is using.
struct CRedirector::State {
  CScopedHandle thread;
  CScopedHandle stopEvent;
  DWORD dwThreadId = 0;
  CScopedHandle childInput;
  CScopedHandle childOutput;
  CScopedHandle childProcess;

  // 1: drained what was there; 0: the child closed its output; -1: an error.
  static int Drain(CRedirector& runner, HANDLE pipe);
  static DWORD WINAPI ReaderMain(void* parameter);
  void CloseChild() {
    childProcess.Reset();
    childInput.Reset();
    childOutput.Reset();
  }
};

void ChildProcessHandleTraits::Close(Handle h) { CloseHandle(h); }
bool CChildProcess::Wait(std::uint32_t milliseconds) const {
  return m_hProcess && WaitForSingleObject(m_hProcess.Get(), milliseconds) == WAIT_OBJECT_0;
}
void CChildProcess::Close() { m_hProcess.Reset(); }

CRedirector::CRedirector() : m_pState(std::make_unique<State>()) {}
CRedirector::~CRedirector() { Stop(); }

void CRedirector::OnOutput(const char*) {}
void CRedirector::OnError(const char*) {}

int CRedirector::State::Drain(CRedirector& runner, HANDLE pipe) {
  for (;;) {
    DWORD waiting = 0;
    char piece[kDrainPieceBytes + 1];
    DWORD read = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) ||
        (waiting > 0 && (!ReadFile(pipe, piece, std::min(waiting, kDrainPieceBytes), &read, nullptr) || read == 0))) {
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) return 0;
      runner.OnError("Read stdout pipe error\r\n");
      return -1;
    }
    if (waiting == 0) return 1;
    piece[read] = '\0';
    runner.OnOutput(piece);
  }
}

DWORD WINAPI CRedirector::State::ReaderMain(void* parameter) {
  auto& runner = *static_cast<CRedirector*>(parameter);
  State& state = *runner.m_pState;
  // The handles stay open while the reader runs: the owner's Stop waits for
  // it before it closes them.
  const HANDLE pipe = state.childOutput.Get();
  const HANDLE waitFor[2] = {state.childProcess.Get(), state.stopEvent.Get()};
  int result = 0;
  for (;;) {
    result = Drain(runner, pipe);
    if (result <= 0) break;
    // The process comes first: once it has ended, a stop asked for at the
    // same time still gets the last drain.
    const DWORD wait = WaitForMultipleObjects(2, waitFor, FALSE, kReaderWaitMs);
    if (wait == WAIT_OBJECT_0) {
      const int last = Drain(runner, pipe);
      result = last < 0 ? last : 0;
      break;
    }
    if (wait != WAIT_TIMEOUT) {
      result = 1;
      break;
    }
  }
  runner.Stop();
  return static_cast<DWORD>(result);
}

void CRedirector::Stop() {
  State& state = *m_pState;
  if (state.thread && GetCurrentThreadId() == state.dwThreadId) {
    // The reader's own end: it closes what it read from and leaves its
    // thread handle and the stop event to the owner.
    state.CloseChild();
    return;
  }
  if (state.thread) {
    SetEvent(state.stopEvent.Get());
    if (WaitForSingleObject(state.thread.Get(), kStopWaitMs) != WAIT_OBJECT_0) {
      OnError("The redir thread is dead\r\n");
      TerminateThread(state.thread.Get(), static_cast<DWORD>(-2));
    }
  }
  state.thread.Reset();
  state.stopEvent.Reset();
  state.CloseChild();
  state.dwThreadId = 0;
}

bool CRedirector::Start(const ProgramLaunch& launch, CChildProcess* process) {
  Stop();
  process->Close();
  State& state = *m_pState;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE self = GetCurrentProcess();
  CScopedHandle outRead, outWrite, errWrite, inRead, inWrite;
  CScopedHandle childProcess;
  CChildProcess handed;

  const auto fail = [&]() {
    const DWORD error = GetLastError();
    char message[40];
    std::snprintf(message, sizeof message, "Redirect console error: %lx\r\n", static_cast<unsigned long>(error));
    OnError(message);
    state.CloseChild();
    SetLastError(error);
    return false;
  };

  if (!CreatePipe(outRead.Receive(), outWrite.Receive(), &inherit, 0)) return fail();
  if (!DuplicateHandle(self, outWrite.Get(), self, errWrite.Receive(), 0, TRUE, DUPLICATE_SAME_ACCESS)) return fail();
  if (!CreatePipe(inRead.Receive(), inWrite.Receive(), &inherit, 0)) return fail();
  // The parent's ends must not reach the child, or the pipe would never
  // break when the child exits.
  if (!DuplicateHandle(self, outRead.Get(), self, state.childOutput.Receive(), 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return fail();
  }
  outRead.Reset();
  if (!DuplicateHandle(self, inWrite.Get(), self, state.childInput.Receive(), 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return fail();
  }
  inWrite.Reset();

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  startup.wShowWindow = SW_HIDE;
  startup.hStdInput = inRead.Get();
  startup.hStdOutput = outWrite.Get();
  startup.hStdError = errWrite.Get();
  PROCESS_INFORMATION info{};
  if (!win::StartLaunch(launch, TRUE, CREATE_NEW_CONSOLE, &startup, &info)) {
    return fail();
  }
  state.childProcess.Reset(info.hProcess);
  CloseHandle(info.hThread);
  if (!DuplicateHandle(self, info.hProcess, self, handed.m_hProcess.Receive(), 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return fail();
  }
  outWrite.Reset();
  errWrite.Reset();
  inRead.Reset();

  state.stopEvent.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!state.stopEvent) return fail();
  // Suspended until its id is stored: the reader's own Stop looks for it.
  state.thread.Reset(CreateThread(nullptr, 0, &State::ReaderMain, this, CREATE_SUSPENDED, &state.dwThreadId));
  if (!state.thread) {
    state.stopEvent.Reset();
    return fail();
  }
  ResumeThread(state.thread.Get());
  *process = std::move(handed);
  return true;
}

CFileRedirector::~CFileRedirector() { Stop(); }

void CFileRedirector::OnOutput(const char* text) {
  FILE* file = nullptr;
  if (_wfopen_s(&file, win::W(m_strOutputPath), L"a") != 0 || !file) return;
  std::fputs(text, file);
  std::fclose(file);
}

}  // namespace solvix
