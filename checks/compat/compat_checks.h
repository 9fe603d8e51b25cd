// The compatibility-layer family: check_compatibility_list finds (and on
// request removes) compatibility-layer settings of known banking, trading
// and game programs.
#pragma once

#include <span>

#include "engine/keyword_registry.h"

namespace solvix {

std::span<const KeywordDecl> CompatKeywords();

}  // namespace solvix
