// check_compatibility_list "DEL" | "PASS": true when the user's Layers key,
// or else the machine's, holds a value of a listed program. With "DEL" the
// matching values of the key that matched are deleted; the machine's key is
// not looked at once the user's matched, so matches there wait for the next
// scan. A verify run never deletes.
//
// On 64-bit Windows the native view is read: that is where Windows keeps
// the settings of every program, 32-bit ones included.
#include "checks/compat/compat_checks.h"

#include "checks/common/check_base.h"
#include "checks/compat/compat_layers.h"
#include "platform/os_version.h"

namespace solvix {

namespace {

std::uint32_t LayersView(IOsInformation& os) {
  return os.GetNativeProcessorArchitecture() == kProcessorX64 ? kRegistryView64 : kRegistryView32;
}

class CKeyword_Check_Compatibility_list final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const WString& action = strings[0];
    if (action != u"DEL" && action != u"PASS") return kErrorBadFormat;
    const bool remove = action == u"DEL" && MayChangeSystem(context);
    const CCheckPlatform& platform = Platform(context);
    const std::uint32_t view = LayersView(*platform.m_pOs);
    *outcome = FindCompatLayerEntries(*platform.m_pRegistry, RegistryRoot::kCurrentUser, view, remove) ||
               FindCompatLayerEntries(*platform.m_pRegistry, RegistryRoot::kLocalMachine, view, remove);
    return kErrorSuccess;
  }
};

constexpr KeywordDecl kCompatKeywords[] = {
    Expanding({u"check_compatibility_list", true, CheckForms::kLive, true, "SZ",
               &Make<CKeyword_Check_Compatibility_list>},
              ExpandedStrings::kFirst),
};

}  // namespace

std::span<const KeywordDecl> CompatKeywords() { return kCompatKeywords; }

}  // namespace solvix
