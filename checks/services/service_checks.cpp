// Every service keyword. The live forms ask the service control manager
// through the platform's IServiceControl; the report forms ask the report's
// service table, which the collector keyed by the service's key name.
//
// Names are taken as written (no variables), blanks trimmed at both ends; an
// empty name is a bad line. is_service_running and is_not_service_running
// take the display name shown in the services list, which the live form
// turns into the key name first: a key name given there does not resolve,
// and neither keyword is then true.
#include "checks/services/service_checks.h"

#include "checks/common/check_base.h"
#include "platform/services.h"

namespace solvix {

namespace {

ErrorCode ParseServiceName(const WStringArray& strings, WString* name) {
  *name = Trim(strings[0]);
  return name->empty() ? kErrorBadFormat : kErrorSuccess;
}

// A report form's service: the report's services and the line's name. 50
// without a report.
ErrorCode ParseReportServiceName(const CTroubleContext* context, const WStringArray& strings,
                                 const IReportServiceView** report, WString* name) {
  *report = Report(context);
  if (!*report) return kErrorNotSupported;
  return ParseServiceName(strings, name);
}

// is_service_running / is_not_service_running. An unknown display name is
// false for both.
class CServiceRunning final : public CKeyword_Base {
 public:
  CServiceRunning(const KeywordDecl& decl, bool wantRunning) : CKeyword_Base(decl), m_bWantRunning(wantRunning) {}

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    WString displayName;
    const ErrorCode err = ParseServiceName(strings, &displayName);
    if (err != kErrorSuccess) return err;
    IServiceControl& services = *Platform(context).m_pServices;
    WString keyName;
    *outcome = services.QueryKeyName(displayName, &keyName) && services.QueryRunning(keyName) == m_bWantRunning;
    return kErrorSuccess;
  }

  // A row without a status column counts as not started.
  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const IReportServiceView* report = nullptr;
    WString name;
    const ErrorCode err = ParseReportServiceName(context, strings, &report, &name);
    if (err != kErrorSuccess) return err;
    *outcome = report->IsServiceRunning(name) == m_bWantRunning;
    return kErrorSuccess;
  }

 private:
  bool m_bWantRunning;
};

// The start types a rule may name, written as the Win32 constants (with
// case); boot and system start have no name here.
bool StartTypeOf(WStringView text, std::uint32_t* startType) {
  static constexpr struct {
    WStringView name;
    std::uint32_t value;
  } kStartTypes[] = {
      {u"AUTO_START", kServiceAutoStart},
      {u"DEMAND_START", kServiceDemandStart},
      {u"SERVICE_DISABLED", kServiceDisabled},
  };
  for (const auto& entry : kStartTypes) {
    if (text == entry.name) {
      *startType = entry.value;
      return true;
    }
  }
  return false;
}

// is_service_starttype "<key name>" "<start type>": both expanded. A service
// that does not open is false.
class CKeyword_is_service_starttype final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const WString& keyName = strings[0];
    std::uint32_t wanted = 0;
    if (!StartTypeOf(strings[1], &wanted)) return kErrorBadFormat;
    std::uint32_t actual = 0;
    *outcome = Platform(context).m_pServices->QueryStartType(keyName, &actual) && actual == wanted;
    return kErrorSuccess;
  }
};

// Some service, in any state and of any type, shows a display name that
// holds the text (compared with case). Whether it runs does not matter.
class CKeyword_find_service_running final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    WString text;
    const ErrorCode err = ParseServiceName(strings, &text);
    if (err != kErrorSuccess) return err;
    WStringArray names;
    bool found = false;
    // A manager that does not answer lists nothing: the outcome is false.
    if (Platform(context).m_pServices->EnumDisplayNames(&names) == kErrorSuccess) {
      for (const WString& name : names) {
        if (name.find(text) != WString::npos) {
          found = true;
          break;
        }
      }
    }
    *outcome = found;
    return kErrorSuccess;
  }
};

// The report-only questions of one service row.
enum class ServiceQuestion { kRegistered, kSigned };

// is_service_registered / is_not_service_registered / is_service_signed /
// is_service_unsigned. "Signed" is looked for with case, so "Unsigned" is
// not signed; a service the report lacks is not signed either.
class CServiceRow final : public CKeyword_Base {
 public:
  CServiceRow(const KeywordDecl& decl, ServiceQuestion question, bool want)
      : CKeyword_Base(decl), m_eQuestion(question), m_bWant(want) {}

 protected:
  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const IReportServiceView* report = nullptr;
    WString name;
    const ErrorCode err = ParseReportServiceName(context, strings, &report, &name);
    if (err != kErrorSuccess) return err;
    const bool answer = m_eQuestion == ServiceQuestion::kRegistered ? report->IsServiceRegistered(name)
                                                                     : report->IsServiceSigned(name);
    *outcome = answer == m_bWant;
    return kErrorSuccess;
  }

 private:
  ServiceQuestion m_eQuestion;
  bool m_bWant;
};

constexpr WStringView kUnsignedDeclaration = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n";

// The running services whose image is not signed, as an XML document the
// guide shows: the trouble's detail text. An empty list leaves the detail
// text as it was.
class CKeyword_exist_unsigned_running_service final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray&, CheckOutcome* outcome) override {
    const IReportServiceView* report = Report(context);
    if (!report) return kErrorNotSupported;
    WStringArray items;
    if (!report->GetUnsignedRunningServices(&items)) {
      *outcome = false;
      return kErrorSuccess;
    }
    WString document = WString(kUnsignedDeclaration) + u"<UnsignedServices>\r\n";
    for (const WString& item : items) document += u"<Service>\r\n" + item + u"</Service>\r\n";
    document += u"</UnsignedServices>\r\n";
    context->m_strDetail = std::move(document);
    *outcome = true;
    return kErrorSuccess;
  }
};

constexpr KeywordDecl kServiceKeywords[] = {
    {u"is_service_running", true, CheckForms::kBoth, true, "SZ", &Make<CServiceRunning, true>},
    {u"is_not_service_running", true, CheckForms::kBoth, true, "SZ", &Make<CServiceRunning, false>},
    Expanding({u"is_service_starttype", true, CheckForms::kLive, true, "SZ_SZ", &Make<CKeyword_is_service_starttype>},
              ExpandedStrings::kFirstTwo),
    {u"find_service_running", true, CheckForms::kLive, true, "SZ", &Make<CKeyword_find_service_running>},
    {u"is_service_registered", true, CheckForms::kReport, true, "SZ",
     &Make<CServiceRow, ServiceQuestion::kRegistered, true>},
    {u"is_not_service_registered", true, CheckForms::kReport, true, "SZ",
     &Make<CServiceRow, ServiceQuestion::kRegistered, false>},
    {u"is_service_signed", true, CheckForms::kReport, true, "SZ", &Make<CServiceRow, ServiceQuestion::kSigned, true>},
    {u"is_service_unsigned", true, CheckForms::kReport, true, "SZ",
     &Make<CServiceRow, ServiceQuestion::kSigned, false>},
    {u"exist_unsigned_running_svc", true, CheckForms::kReport, false, "none",
     &Make<CKeyword_exist_unsigned_running_service>},
};

}  // namespace

std::span<const KeywordDecl> ServiceKeywords() { return kServiceKeywords; }

}  // namespace solvix
