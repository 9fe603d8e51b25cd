// The check families built into the program, registered on a keyword
// registry. A front end that cannot register them must not scan.
#pragma once

#include "platform/errors.h"

namespace solvix {

class CKeywordHandlerMgr;

[[nodiscard]] ErrorCode RegisterCheckFamilies(CKeywordHandlerMgr& registry);

}  // namespace solvix
