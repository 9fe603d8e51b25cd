// exist_lsp "<name>": some Winsock name-space or protocol provider has that
// display name (any case); the provider's DLL path is not compared. A report
// answers from its provider lists.
//
// check_tdi (the parameter text must not be empty but is not read): on
// Windows Vista, 7 and their servers, the tag of KMonTDLH may stand in
// PNP_TDI only directly after the tag of TDX; every other occurrence is
// removed and the list written back. True when the list was rewritten. A
// verify run does everything but the write and is true where it would
// have written.
//
// is_conficker_check "<host>": the worm blocks the names of security
// sites, so a name that does not resolve is the trouble. The lookup needs a
// raw socket first, which only an administrator gets; without it the check
// cannot run (11).
#include "checks/winsock/winsock_checks.h"

#include <algorithm>

#include "checks/common/check_base.h"
#include "checks/winsock/tdi_order.h"
#include "checks/winsock/winsock_catalog.h"
#include "platform/name_lookup.h"
#include "platform/os_version.h"

namespace solvix {

namespace {

class CKeyword_exist_lsp final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const WString& name = strings[0];
    std::vector<WinsockProvider> providers;
    const ErrorCode err = ReadWinsockProviders(*Platform(context).m_pRegistry, &providers);
    if (err != kErrorSuccess) return err;
    *outcome = std::any_of(providers.begin(), providers.end(),
                           [&name](const WinsockProvider& provider) { return EqualsNoCase(provider.m_strName, name); });
    return kErrorSuccess;
  }

  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    return AskReportAboutString(context, strings, &IReportSystemView::ExistsLsp, outcome);
  }
};

constexpr WStringView kDriverServiceKey = u"System\\CurrentControlSet\\Services\\KMonTDLH";
constexpr WStringView kTdxServiceKey = u"System\\CurrentControlSet\\Services\\TDX";
constexpr WStringView kGroupOrderListKey = u"System\\CurrentControlSet\\Control\\GroupOrderList";
constexpr WStringView kTdiOrderValue = u"PNP_TDI";
constexpr std::uint32_t kTdiOrderBytes = 1040;

// TDI filters load by this list only on NT 6.0 and 6.1.
bool UsesTdiOrder(IOsInformation& os) {
  OsVersion version;
  return os.GetOsVersion(&version) && version.m_dwMajor == 6 && version.m_dwMinor <= 1;
}

bool ReadServiceTag(IRegistry& registry, WStringView serviceKey, std::uint32_t* tag) {
  std::unique_ptr<IRegistryKey> key;
  return registry.OpenKey(RegistryRoot::kLocalMachine, serviceKey, kKeyRead | kRegistryView32, &key) ==
             kErrorSuccess &&
         ReadRegistryDword(*key, u"Tag", tag) == kErrorSuccess;
}

class CKeyword_Check_Tdi final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray&, CheckOutcome* outcome) override {
    *outcome = false;
    const CCheckPlatform& platform = Platform(context);
    if (!UsesTdiOrder(*platform.m_pOs)) return kErrorSuccess;
    IRegistry& registry = *platform.m_pRegistry;
    std::uint32_t driverTag = 0;
    std::uint32_t tdxTag = 0;
    if (!ReadServiceTag(registry, kDriverServiceKey, &driverTag) ||
        !ReadServiceTag(registry, kTdxServiceKey, &tdxTag)) {
      return kErrorSuccess;
    }
    std::unique_ptr<IRegistryKey> key;
    if (registry.OpenKey(RegistryRoot::kLocalMachine, kGroupOrderListKey, kKeyRead | kKeyWrite | kRegistryView32,
                         &key) != kErrorSuccess) {
      return kErrorSuccess;
    }
    RegistryValue value;
    std::string rewritten;
    if (key->QueryValue(kTdiOrderValue, kTdiOrderBytes, &value) != kErrorSuccess ||
        !RemoveMisplacedTdiTags(value.m_data, driverTag, tdxTag, &rewritten)) {
      return kErrorSuccess;
    }
    *outcome = !MayChangeSystem(context) || key->SetValue(kTdiOrderValue, kRegBinary, rewritten) == kErrorSuccess;
    return kErrorSuccess;
  }
};

class CKeyword_is_conficker_check final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const WString& host = strings[0];
    bool resolved = false;
    if (Platform(context).m_pNameLookup->ResolveBehindRawSocket(host, &resolved) != kErrorSuccess) {
      return kErrorBadFormat;
    }
    *outcome = !resolved;
    return kErrorSuccess;
  }
};

constexpr KeywordDecl kWinsockKeywords[] = {
    Expanding({u"exist_lsp", true, CheckForms::kBoth, true, "SZ", &Make<CKeyword_exist_lsp>}, ExpandedStrings::kFirst,
              ExpandedStrings::kFirst),
    {u"check_tdi", true, CheckForms::kLive, true, "not read", &Make<CKeyword_Check_Tdi>},
    Expanding({u"is_conficker_check", true, CheckForms::kLive, true, "SZ", &Make<CKeyword_is_conficker_check>},
              ExpandedStrings::kFirst),
};

}  // namespace

std::span<const KeywordDecl> WinsockKeywords() { return kWinsockKeywords; }

}  // namespace solvix
