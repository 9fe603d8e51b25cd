// No signatures outside Windows: every file counts as unsigned.
#include "platform/trust.h"

namespace solvix {

namespace {

class CNullFileTrust final : public IFileTrust {
 public:
  std::uint32_t VerifyFile(WStringView) override { return kTrustNoSignature; }
  std::uint32_t VerifyOpenFile(CFile&, WStringView) override { return kTrustNoSignature; }
};

}  // namespace

std::unique_ptr<IFileTrust> CreateSystemFileTrust() { return std::make_unique<CNullFileTrust>(); }

}  // namespace solvix
