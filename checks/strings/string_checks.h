// The text family: compare_string, a free comparison of two texts (as a rule
// writes them, mostly variables).
#pragma once

#include <span>

#include "engine/keyword_registry.h"

namespace solvix {

std::span<const KeywordDecl> StringKeywords();

}  // namespace solvix
