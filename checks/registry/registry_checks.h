// The registry family: keys and values, what a value holds, subkeys by
// name, the creation probes, the value repair, shell folders, start-up
// entries and the install folder of a product.
#pragma once

#include <span>

#include "engine/keyword_registry.h"

namespace solvix {

std::span<const KeywordDecl> RegistryKeywords();

}  // namespace solvix
