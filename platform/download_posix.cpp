// No HTTP client outside Windows: every fetch fails.
#include "platform/download.h"

namespace solvix {

namespace {

class CNullHttpTransport final : public IHttpTransport {
 public:
  bool HttpGetToFile(WStringView, WStringView, std::uint32_t, WStringView, std::uint32_t* status) override {
    *status = 0;
    return false;
  }
  bool UrlmonDownload(WStringView, WStringView) override { return false; }
};

}  // namespace

std::unique_ptr<IHttpTransport> CreateSystemHttpTransport() { return std::make_unique<CNullHttpTransport>(); }

}  // namespace solvix
