// The check families built into the program, registered on a keyword
// registry. A front end that cannot register them must not scan.
#pragma once

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

class CKeywordHandlerMgr;

// The name of the row that could not be registered goes to *refused.
[[nodiscard]] ErrorCode RegisterCheckFamilies(CKeywordHandlerMgr& registry, WString* refused = nullptr);

}  // namespace solvix
