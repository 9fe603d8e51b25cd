// The block keywords: id, product and description. They carry no suffix and
// only fill the trouble context; both entries do the same.
#pragma once

#include "platform/errors.h"

namespace solvix {

class CKeywordHandlerMgr;

[[nodiscard]] ErrorCode RegisterCoreKeywords(CKeywordHandlerMgr& registry);

}  // namespace solvix
