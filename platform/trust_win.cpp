#include <windows.h>
#include <softpub.h>
#include <wintrust.h>

#include "platform/trust.h"

namespace solvix {

namespace {

class CWinFileTrust final : public IFileTrust {
 public:
  // The path goes to the system whole: a copy into a fixed buffer would cut
  // long paths and test some other file.
  std::uint32_t VerifyFile(WStringView path) override {
    const WString z(path);
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = reinterpret_cast<LPCWSTR>(z.c_str());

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
