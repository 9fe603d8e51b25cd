/*
 * Reads version resources with the Win32 version calls. ReadVersionBlock copies a file's whole
 * block into a string, and the two queries then look up values inside that block without touching
 * the file again. Results are copied out, because the system returns pointers into the block.
 */
#include <windows.h>

#include <vector>

#include "platform/file_info.h"
#include "platform/win_handle.h"

namespace solvix {

namespace {

using win::W;

class CWinFileVersionSource final : public IFileVersionSource {
 public:
  ErrorCode ReadVersionBlock(WStringView path, std::string* block) override {
    block->clear();
    // Both calls need a zero-terminated path, which a view does not promise.
    const WString z(path);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(W(z), &handle);
    if (size == 0) return GetLastError();
    // The data goes to a local string first, so *block stays empty if the second call fails.
    std::string data(size, '\0');
    if (!GetFileVersionInfoW(W(z), 0, size, data.data())) return GetLastError();
    *block = std::move(data);
    return ERROR_SUCCESS;
  }

  bool QueryVersionBytes(const std::string& block, WStringView subBlock, std::string* bytes) override {
    bytes->clear();
    void* value = nullptr;
    UINT length = 0;
    if (!Query(block, subBlock, &value, &length)) return false;
    // For a binary value the length counts bytes; for a string it counts characters.
    bytes->assign(static_cast<const char*>(value), length);
    return true;
  }

  bool QueryVersionString(const std::string& block, WStringView subBlock, WString* text) override {
    text->clear();
    void* value = nullptr;
    UINT length = 0;  // characters, the terminating zero included when there is one
    if (!Query(block, subBlock, &value, &length)) return false;
    const auto* chars = static_cast<const char16_t*>(value);
    // Stops at the first zero or at the length, whichever comes first: "Demo" with its zero has
    // length 5 and yields 4 characters.
    std::size_t n = 0;
    while (n < length && chars[n] != u'\0') ++n;
    text->assign(chars, n);
    return true;
  }

  std::uint16_t UserDefaultLangId() override { return GetUserDefaultLangID(); }

 private:
  // VerQueryValueW takes a writable block pointer; it does not write to it.
  static bool Query(const std::string& block, WStringView subBlock, void** value, UINT* length) {
    // An empty string holds no block header for VerQueryValueW to read.
    if (block.empty()) return false;
    const WString z(subBlock);
    return VerQueryValueW(const_cast<char*>(block.data()), W(z), value, length) && *value != nullptr;
  }
};

}  // namespace

std::unique_ptr<IFileVersionSource> CreateSystemFileVersionSource() {
  return std::make_unique<CWinFileVersionSource>();
}

}  // namespace solvix
