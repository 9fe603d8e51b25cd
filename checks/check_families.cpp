/*
 * Puts the sixteen built-in families on one keyword registry, each handed over whole as the row
 * table its own function returns. The walk follows the order written in the list and stops at the
 * first family that is refused. A new family needs its header above and its function in this list,
 * or its keywords stay unknown to the registry.
 */
#include "checks/check_families.h"

#include "checks/certificates/certificate_checks.h"
#include "checks/clock/clock_checks.h"
#include "checks/compat/compat_checks.h"
#include "checks/eventlogs/event_checks.h"
#include "checks/files/file_checks.h"
#include "checks/install/install_checks.h"
#include "checks/modules/module_checks.h"
#include "checks/network/network_checks.h"
#include "checks/os/os_checks.h"
#include "checks/processes/process_checks.h"
#include "checks/productlogs/product_log_checks.h"
#include "checks/registry/registry_checks.h"
#include "checks/services/service_checks.h"
#include "checks/strings/string_checks.h"
#include "checks/winsock/winsock_checks.h"
#include "checks/wmi/wmi_check.h"
#include "engine/keyword_registry.h"

namespace solvix {

ErrorCode RegisterCheckFamilies(CKeywordHandlerMgr& registry, WString* refused) {
  for (const std::span<const KeywordDecl> family :
       {RegistryKeywords(), FileKeywords(), ProcessKeywords(), ServiceKeywords(), EventLogKeywords(),
        ProductLogKeywords(), CompatKeywords(), ModuleKeywords(), WinsockKeywords(), CertificateKeywords(),
        InstallKeywords(), StringKeywords(), NetworkKeywords(), ClockKeywords(), OsKeywords(), WmiKeywords()}) {
    // The refused row's name and the code go straight back to the caller. Nothing here takes back
    // the families already passed.
    if (const ErrorCode err = registry.RegisterAll(family, refused); err != kErrorSuccess) return err;
  }
  return kErrorSuccess;
}

}  // namespace solvix
