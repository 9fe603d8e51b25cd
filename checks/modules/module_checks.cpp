// exist_api / not_exist_api "<dll path>" "<function>": the path is expanded
// and loses its trailing backslashes, the function name is taken as written.
// The DLL is loaded into the scanner (its start-up code runs) and freed
// again. A DLL that does not load makes both keywords false: not_exist_api
// says that a DLL which is there lacks the function, never that the DLL is
// missing.
//
// exist_kernel_object / not_exist_kernel_object "<name>" "<kind>": the name
// is expanded, the kind ("event", "mutex", "semaphore", any case) is not.
// An object exists for these checks when it opens with full access, so one
// whose security refuses that counts as absent.
#include "checks/modules/module_checks.h"

#include "checks/common/check_base.h"
#include "platform/kernel_objects.h"
#include "platform/module_exports.h"

namespace solvix {

namespace {

class CApiExport final : public CKeyword_Base {
 public:
  CApiExport(const KeywordDecl& decl, bool wantExport) : CKeyword_Base(decl), m_bWantExport(wantExport) {}

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const WString path = TrimRightChars(strings[0], u"\\");
    const ExportLookup lookup = Platform(context).m_pModules->FindExport(path, strings[1]);
    *outcome = lookup != ExportLookup::kNotLoaded && (lookup == ExportLookup::kFound) == m_bWantExport;
    return kErrorSuccess;
  }

 private:
  bool m_bWantExport;
};

bool KernelObjectKindOf(WStringView text, KernelObjectKind* kind) {
  static constexpr struct {
    WStringView name;
    KernelObjectKind kind;
  } kKinds[] = {
      {u"event", KernelObjectKind::kEvent},
      {u"mutex", KernelObjectKind::kMutex},
      {u"semaphore", KernelObjectKind::kSemaphore},
  };
  for (const auto& entry : kKinds) {
    if (EqualsNoCase(text, entry.name)) {
      *kind = entry.kind;
      return true;
    }
  }
  return false;
}

class CKernelObject final : public CKeyword_Base {
 public:
  CKernelObject(const KeywordDecl& decl, bool wantPresent) : CKeyword_Base(decl), m_bWantPresent(wantPresent) {}

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    KernelObjectKind kind = KernelObjectKind::kEvent;
    if (!KernelObjectKindOf(strings[1], &kind)) return kErrorBadFormat;
    const bool present = Platform(context).m_pKernelObjects->OpenWithFullAccess(kind, ExpandParam(context, strings[0]));
    *outcome = present == m_bWantPresent;
    return kErrorSuccess;
  }

 private:
  bool m_bWantPresent;
};

constexpr KeywordDecl kModuleKeywords[] = {
    Expanding({u"exist_api", true, CheckForms::kLive, true, "SZ_SZ", &Make<CApiExport, true>}, ExpandedStrings::kFirst),
    Expanding({u"not_exist_api", true, CheckForms::kLive, true, "SZ_SZ", &Make<CApiExport, false>},
              ExpandedStrings::kFirst),
    {u"exist_kernel_object", true, CheckForms::kLive, true, "SZ_SZ", &Make<CKernelObject, true>},
    {u"not_exist_kernel_object", true, CheckForms::kLive, true, "SZ_SZ", &Make<CKernelObject, false>},
};

}  // namespace

std::span<const KeywordDecl> ModuleKeywords() { return kModuleKeywords; }

}  // namespace solvix
