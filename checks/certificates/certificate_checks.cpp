// exist_untrusted_publisher "<text>" (taken as written, any case): a
// certificate in the machine's "Disallowed" store has a friendly name or a
// description that holds the text. Windows refuses every program signed
// with such a certificate, the guarded product's own when its maker's
// certificate lands there. A report answers from its certificate list.
#include "checks/certificates/certificate_checks.h"

#include "checks/certificates/certificate_blob.h"
#include "checks/common/check_base.h"

namespace solvix {

namespace {

class CKeyword_exist_untrusted_publisher final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    *outcome = FindUntrustedCertificate(*Platform(context).m_pRegistry, strings[0]);
    return kErrorSuccess;
  }

  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const IReportSystemView* report = Report(context);
    if (!report) return kErrorNotSupported;
    *outcome = report->IsUntrustedPublisher(strings[0]);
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
