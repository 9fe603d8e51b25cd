// Running a console program as a hidden child whose standard output and
// standard error are joined into one pipe, with everything it writes handed
// to OnOutput on a reader thread of the runner's own.
//
// The reader drains the pipe in pieces of at most 255 bytes (a piece need not
// end at a line boundary), waits 100 ms between drains, and ends after a last
// drain once the child has ended. A child that writes more than the pipe
// holds therefore never blocks while the caller waits for it. Stop ends the
// reader and closes the runner's handles; it never ends the child.
//
// On Linux there is no runner: Start always fails.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/errors.h"
#include "platform/launch.h"
#include "platform/unique_handle.h"
#include "text/text.h"

namespace solvix {

// A process handle as CChildProcess holds it (a HANDLE on Windows).
struct ChildProcessHandleTraits : OpaquePointerTraits {
  static void Close(Handle h);
};

// A child's process handle that the runner hands to its caller; closed when
// the object ends.
class CChildProcess {
 public:
  bool IsValid() const { return m_hProcess.IsValid(); }
  // Waits up to `milliseconds` (kWaitForever: no limit) for the child to
  // end; true when it has ended.
  bool Wait(std::uint32_t milliseconds) const;
  void Close();
  // The process handle itself (HANDLE on Windows), for a caller that must
  // reach the process beyond waiting; still owned by this object.
  void* Handle() const { return m_hProcess.Get(); }

  static constexpr std::uint32_t kWaitForever = 0xFFFFFFFF;

 private:
  friend class CRedirector;
  CUniqueHandle<ChildProcessHandleTraits> m_hProcess;
};

class CRedirector {
 public:
  CRedirector();
  // Runs Stop. A derived runner stops in its own destructor, so that its
  // OnOutput is never called on a half-destroyed object.
  virtual ~CRedirector();
  CRedirector(const CRedirector&) = delete;
  CRedirector& operator=(const CRedirector&) = delete;

  // Starts the program by its full path (platform/launch.h) in a new,
  // hidden console, after stopping whatever this runner ran before. On
  // success *process owns a duplicate of the child's process handle. On
  // failure OnError receives "Redirect console error: <code in hex>\r\n", the
  // thread's last error is the failing call's, and false comes back.
  bool Start(const ProgramLaunch& launch, CChildProcess* process);

 protected:
  // A piece of the child's output, zero-terminated; called on the reader
  // thread only.
  virtual void OnOutput(const char* text);
  // The runner's own error messages.
  virtual void OnError(const char* text);

 public:
  // Ends the reader (waiting up to 5 s; a reader that does not end is
  // terminated and OnError hears "The redir thread is dead\r\n") and closes
  // every handle of the runner. The child goes on running.
  virtual void Stop();

 private:
  struct State;
  friend struct State;
  std::unique_ptr<State> m_pState;
};

// Appends the child's output to a file, opened for each piece in text mode:
// every line feed the child writes reaches the file as CR LF (so a CR LF
// written by the child becomes CR CR LF). Output is lost, unreported, while
// the file cannot be opened. The runner's own error messages do not reach
// the file.
class CFileRedirector : public CRedirector {
 public:
  explicit CFileRedirector(WStringView outputPath) : m_strOutputPath(outputPath) {}
  ~CFileRedirector() override;

 protected:
  void OnOutput(const char* text) override;

 private:
  WString m_strOutputPath;
};

// The system's console tools as the checks run them, and the pause a check
// takes after one.
class IToolRunner {
 public:
  virtual ~IToolRunner() = default;
  // Runs the program with its output appended to `outputPath` and waits
  // until the tool has ended and its last output has reached the file. 1626
  // when the tool cannot be started.
  virtual ErrorCode RunToFile(const ProgramLaunch& launch, WStringView outputPath) = 0;
  virtual void Pause(std::uint32_t seconds) = 0;
};

// The real one, over CFileRedirector.
std::unique_ptr<IToolRunner> CreateSystemToolRunner();

}  // namespace solvix
