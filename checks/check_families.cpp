#include "checks/check_families.h"

#include "checks/system/system_checks.h"
#include "engine/keyword_registry.h"

namespace solvix {

// Each family adds its Register call here as it is built; until then its
// keywords stay unknown to the rules (127), which a scan counts as a trouble
// that cannot be decided and a verify run accepts.
void RegisterCheckFamilies(CKeywordHandlerMgr& registry) { RegisterSystemChecks(registry); }

}  // namespace solvix
