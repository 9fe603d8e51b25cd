// No version resources outside Windows: an existing file has none (1813).
#include "platform/file_info.h"
#include "platform/folder.h"

namespace solvix {

namespace {

// The code the interface promises for a file without a version resource.
constexpr ErrorCode kErrorResourceTypeNotFound = 1813;

// Lets callers use the same interface on each platform: both queries empty their result and answer
// false, whatever block they are given.
class CNullFileVersionSource final : public IFileVersionSource {
 public:
  ErrorCode ReadVersionBlock(WStringView path, std::string* block) override {
    block->clear();
    FileStatus status;
    const ErrorCode err = GetFileStatus(path, &status);
    // A missing file keeps its own code, so it can be told from an existing file that has no
    // version block.
    return err != kErrorSuccess ? err : kErrorResourceTypeNotFound;
  }
  bool QueryVersionBytes(const std::string&, WStringView, std::string* bytes) override {
    bytes->clear();
    return false;
  }
  bool QueryVersionString(const std::string&, WStringView, WString* text) override {
    text->clear();
    return false;
  }
  // A fixed language id; no system setting is consulted.
  std::uint16_t UserDefaultLangId() override { return 0x0409; }
};

}  // namespace

std::unique_ptr<IFileVersionSource> CreateSystemFileVersionSource() {
  return std::make_unique<CNullFileVersionSource>();
}

}  // namespace solvix
