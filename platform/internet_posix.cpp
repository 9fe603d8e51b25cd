// No HTTP client outside Windows: every session fails as a connection that
// cannot be made, and the moniker fetches nothing.
#include "platform/internet.h"

namespace solvix {

namespace {

class CNullInternet final : public IInternet {
 public:
  ErrorCode OpenSession(WStringView, std::uint32_t, WStringView, std::unique_ptr<IInternetSession>*) override {
    return kErrorInternetCannotConnect;
  }
  bool UrlmonDownload(WStringView, WStringView) override { return false; }
};

}  // namespace

std::unique_ptr<IInternet> CreateSystemInternet() { return std::make_unique<CNullInternet>(); }

}  // namespace solvix
