#include <windows.h>
#include <softpub.h>
#include <wintrust.h>

#include "platform/trust.h"
#include "platform/win_handle.h"

namespace solvix {

namespace {

class CWinFileTrust final : public IFileTrust {
 public:
  // The path goes to the system whole: a copy into a fixed buffer would cut
  // long paths and test some other file.
  std::uint32_t VerifyFile(WStringView path) override { return Verify(path, nullptr); }
  std::uint32_t VerifyOpenFile(CFile& file, WStringView path) override {
    if (!file.IsOpen()) return ERROR_INVALID_HANDLE;
    file.Seek(0, SeekOrigin::kBegin);
    return Verify(path, static_cast<HANDLE>(file.NativeHandle()));
  }

 private:
  // With a handle the system reads the file through it; the path then only
  // names it.
  static std::uint32_t Verify(WStringView path, HANDLE handle) {
    const WString z(path);
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = win::W(z);
    file.hFile = handle;

    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = 0;
    data.dwProvFlags = WTD_SAFER_FLAG;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    return static_cast<std::uint32_t>(WinVerifyTrust(nullptr, &action, &data));
  }
};

}  // namespace

std::unique_ptr<IFileTrust> CreateSystemFileTrust() { return std::make_unique<CWinFileTrust>(); }

}  // namespace solvix
