// The network-stack family: Winsock service providers (exist_lsp), the load
// order of the guarded product's TDI filter driver with its repair
// (check_tdi), and the name-resolution test for the Conficker worm
// (is_conficker_check).
#pragma once

#include <span>

#include "engine/keyword_registry.h"

namespace solvix {

std::span<const KeywordDecl> WinsockKeywords();

}  // namespace solvix
