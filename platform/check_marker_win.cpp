#include <windows.h>

#include <string>

#include "platform/check_marker.h"
#include "platform/file.h"
#include "platform/launch_win.h"
#include "platform/system_helpers.h"
#include "platform/win_handle.h"

namespace solvix {

namespace {

constexpr ErrorCode kErrorCannotCopy = 266;         // ERROR_CANNOT_COPY
constexpr ErrorCode kErrorProcessAborted = 1067;    // ERROR_PROCESS_ABORTED
constexpr DWORD kFirstWaitMs = 1000;
constexpr DWORD kRetryWaitMs = 1000;
constexpr DWORD kAfterExitWaitMs = 500;
constexpr int kEventAttempts = 10;  // attempts 1 to 9

using win::CScopedHandle;
using win::W;

// Deletes the copy on every way out once it has been made.
class CCopyGuard {
 public:
  explicit CCopyGuard(const WString& path) : m_strPath(path) {}
  ~CCopyGuard() { DeleteFileW(W(m_strPath)); }
  CCopyGuard(const CCopyGuard&) = delete;
  CCopyGuard& operator=(const CCopyGuard&) = delete;

 private:
  WString m_strPath;
};

class CWinCheckMarker final : public ICheckMarker {
 public:
  CWinCheckMarker(WStringView sourceFolder, const Sha256Digest& digest)
      : m_strSource(WString(sourceFolder) + u"\\" + WString(kCheckMarkerFileName)), m_digest(digest) {}

  ErrorCode Run(WStringView path) override {
    const WString target(path);
    if (GetFileAttributesW(W(m_strSource)) == INVALID_FILE_ATTRIBUTES) return ERROR_NOT_FOUND;
    // Read once; what is written and started below is what was compared.
    std::string bytes;
    if (ReadWholeFile(m_strSource, &bytes) != kErrorSuccess) return kErrorCannotCopy;
    Sha256Digest digest{};
    if (ComputeSha256(bytes, &digest) != kErrorSuccess) return kErrorCannotCopy;
    if (digest != m_digest) return kErrorInvalidImageHash;
    // Started by the path it is copied to, never by a name to be searched for.
    ProgramLaunch launch;
    if (const ErrorCode err = MakeProgramLaunch(target, {}, &launch); err != kErrorSuccess) return err;
    // A leftover of that name goes first, and the copy never overwrites: a
    // file someone puts there in between (or keeps open to change it) makes
    // the copy fail instead of being started.
    if (!DeleteFileW(W(target))) {
      const DWORD err = GetLastError();
      if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) return kErrorCannotCopy;
    }
    if (!WriteNewCopy(target, bytes)) return kErrorCannotCopy;
    CCopyGuard copy(target);

    // The copy gets the default security of its folder, so only those who
    // may write there could change it before it starts.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!win::StartLaunch(launch, FALSE, 0, &startup, &info)) return GetLastError();
    CScopedHandle process(info.hProcess);
    CScopedHandle thread(info.hThread);

    bool marked = false;
    Sleep(kFirstWaitMs);
    for (int attempt = 1; attempt < kEventAttempts; ++attempt) {
      CScopedHandle event(OpenEventW(EVENT_ALL_ACCESS, FALSE, W(WString(kCheckMarkerEventName))));
      if (event.Get()) {
        marked = true;
        SetEvent(event.Get());
        for (;;) {
          const DWORD wait = WaitForSingleObject(process.Get(), INFINITE);
          if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED || wait == WAIT_FAILED) break;
        }
        Sleep(kAfterExitWaitMs);
        break;
      }
      Sleep(kRetryWaitMs);
    }
    return marked ? ERROR_SUCCESS : kErrorProcessAborted;
  }

 private:
  // A new file (none of the name may be there) holding `bytes`; no one may
  // write it while it is being written.
  static bool WriteNewCopy(const WString& target, const std::string& bytes) {
    CFile file;
    if (file.Open(target, FileAccess::kWrite, FileDisposition::kCreateNew, kShareRead) != kErrorSuccess) return false;
    const bool written = file.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())) == kErrorSuccess;
    file.Close();
    if (!written) DeleteFileW(W(target));
    return written;
  }

  WString m_strSource;
  Sha256Digest m_digest;
};

}  // namespace

std::unique_ptr<ICheckMarker> CreateSystemCheckMarker(WStringView sourceFolder, const Sha256Digest& digest) {
  return std::make_unique<CWinCheckMarker>(sourceFolder, digest);
}

ErrorCode RunCheckMarker(WStringView path) {
  return CreateSystemCheckMarker(GetModuleFolder(), BuiltInCheckMarkerDigest())->Run(path);
}

}  // namespace solvix
