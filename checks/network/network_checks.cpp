// Every network keyword takes one quoted URL, with variables expanded for the
// trouble's product. A request that fails is an answer (not connected, cannot
// download); only a URL that does not split stops the line (1241).
#include "checks/network/network_checks.h"

#include "checks/common/check_base.h"
#include "checks/network/web_probe.h"

namespace solvix {

namespace {

// can_connect_url / can_not_connect_url: the GET is answered with 200, or not.
class CUrlConnect final : public CKeyword_Base {
 public:
  CUrlConnect(const KeywordDecl& decl, bool wantConnected) : CKeyword_Base(decl), m_bWantConnected(wantConnected) {}

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const WString& url = strings[0];
    bool connected = false;
    const ErrorCode err = ProbeConnect(*Platform(context).m_pInternet, url, &connected);
    if (err != kErrorSuccess) return err;
    *outcome = connected == m_bWantConnected;
    return kErrorSuccess;
  }

 private:
  bool m_bWantConnected;
};

class CKeyword_can_not_download_http_file final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const WString& url = strings[0];
    bool cannotDownload = false;
    const ErrorCode err = ProbeDownload(*Platform(context).m_pInternet, url, &cannotDownload);
    if (err != kErrorSuccess) return err;
    *outcome = cannotDownload;
    return kErrorSuccess;
  }
};

constexpr KeywordDecl kNetworkKeywords[] = {
    Expanding({u"can_connect_url", true, CheckForms::kLive, true, "SZ", &Make<CUrlConnect, true>},
              ExpandedStrings::kFirst),
    Expanding({u"can_not_connect_url", true, CheckForms::kLive, true, "SZ", &Make<CUrlConnect, false>},
              ExpandedStrings::kFirst),
    Expanding({u"can_not_download_http_file", true, CheckForms::kLive, true, "SZ",
               &Make<CKeyword_can_not_download_http_file>},
              ExpandedStrings::kFirst),
};

}  // namespace

std::span<const KeywordDecl> NetworkKeywords() { return kNetworkKeywords; }

}  // namespace solvix
