// exist_untrusted_publisher "<text>" (taken as written, any case): a
// certificate in the machine's "Disallowed" store has a friendly name or a
// description that holds the text. Windows refuses every program signed
// with such a certificate, the guarded product's own when its maker's
// certificate lands there. A report answers from its certificate list.
#include "checks/certificates/certificate_checks.h"

#include "checks/certificates/certificate_blob.h"
#include "checks/common/check_base.h"
#include "engine/param_mgr.h"

namespace solvix {

namespace {

ErrorCode ParsePublisher(const CTroubleContext* context, const WString& params, WString* text) {
  WStringArray strings;
  const ErrorCode err = ParseParams(context, kShapeSz, params, &strings);
  if (err == kErrorSuccess) *text = strings[0];
  return err;
}

class CKeyword_exist_untrusted_publisher final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WString& params, CheckOutcome* outcome) override {
    WString text;
    const ErrorCode err = ParsePublisher(context, params, &text);
    if (err != kErrorSuccess) return err;
    *outcome = FindUntrustedCertificate(*Platform(context).m_pRegistry, text);
    return kErrorSuccess;
  }

  ErrorCode DoCheckReport(CTroubleContext* context, const WString& params, CheckOutcome* outcome) override {
    const IReportSystemView* report = Report(context);
    if (!report) return kErrorNotSupported;
    WString text;
    const ErrorCode err = ParsePublisher(context, params, &text);
    if (err != kErrorSuccess) return err;
    *outcome = report->IsUntrustedPublisher(text);
    return kErrorSuccess;
  }
};

constexpr KeywordDecl kCertificateKeywords[] = {
    {u"exist_untrusted_publisher", true, CheckForms::kBoth, true, "SZ",
     &Make<CKeyword_exist_untrusted_publisher>},
};

}  // namespace

std::span<const KeywordDecl> CertificateKeywords() { return kCertificateKeywords; }

}  // namespace solvix
