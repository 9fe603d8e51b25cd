// exist_install "<name>" (expanded): live, a subkey of that name (any case)
// in the uninstall list of the redirected view, where 32-bit programs
// register; the name is the uninstall key's (often a product code), not
// the name the list shows. A report records programs by the name it shows,
// so the report form asks by that name.
//
// compare_product_buildver "<product>" <operator> <build>: report only. The
// number after "Build" in the product's version text, compared with the
// rule's number. A product whose version text has no build cannot answer
// (1168).
#include "checks/install/install_checks.h"

#include "checks/common/check_base.h"

namespace solvix {

namespace {

constexpr WStringView kUninstallKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr std::size_t kUninstallNameChars = 260;

// Whether the uninstall list holds a key of that name. A name too long for
// the list's buffer is passed over; any other failure of the walk ends it.
ErrorCode FindUninstallKey(IRegistry& registry, WStringView wanted, bool* found) {
  *found = false;
  std::unique_ptr<IRegistryKey> list;
  const ErrorCode err =
      registry.OpenKey(RegistryRoot::kLocalMachine, kUninstallKey, kKeyRead | kRegistryView32, &list);
  if (err != kErrorSuccess) return err;
  WString name;
  for (std::uint32_t index = 0;; ++index) {
    const ErrorCode enumError = list->EnumSubKey(index, &name);
    if (enumError == kErrorMoreData) continue;
    if (enumError != kErrorSuccess) break;
    if (name.size() < kUninstallNameChars && EqualsNoCase(name, wanted)) {
      *found = true;
      break;
    }
  }
  return kErrorSuccess;
}

class CKeyword_exist_install final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const WString& name = strings[0];
    bool found = false;
    const ErrorCode err = FindUninstallKey(*Platform(context).m_pRegistry, name, &found);
    if (err != kErrorSuccess) return err;
    *outcome = found;
    return kErrorSuccess;
  }

  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    return AskReportAboutString(context, strings, &IReportSystemView::ExistsInstall, outcome);
  }
};

class CKeyword_compare_product_buildver final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const IReportSystemView* report = Report(context);
    if (!report) return kErrorNotSupported;
    std::int32_t build = 0;
    if (!report->GetProductBuild(strings[0], &build)) return kErrorNotFound;
    bool result = false;
    if (CompareNumbers(strings[1], build, ToLong(strings[2]), &result) != kErrorSuccess) return kErrorBadFormat;
    *outcome = result;
    return kErrorSuccess;
  }
};

constexpr KeywordDecl kInstallKeywords[] = {
    Expanding({u"exist_install", true, CheckForms::kBoth, true, "SZ", &Make<CKeyword_exist_install>},
              ExpandedStrings::kFirst, ExpandedStrings::kFirst),
    Expanding({u"compare_product_buildver", true, CheckForms::kReport, true, "SZ_COMPARE_NORMAL",
               &Make<CKeyword_compare_product_buildver>, nullptr, nullptr, OperatorCheck::kLate},
              ExpandedStrings::kNone, ExpandedStrings::kFirst),
};

}  // namespace

std::span<const KeywordDecl> InstallKeywords() { return kInstallKeywords; }

}  // namespace solvix
