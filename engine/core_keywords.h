// The block keywords: id, product and description. They carry no suffix and
// only fill the trouble context; both entries do the same.
#pragma once

namespace solvix {

class CKeywordHandlerMgr;

void RegisterCoreKeywords(CKeywordHandlerMgr& registry);

}  // namespace solvix
