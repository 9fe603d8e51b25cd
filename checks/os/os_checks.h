// The platform family: which Windows runs (check_os), on which processor
// (check_processor_arch), with which Internet Explorer (ie), and whether the
// kernel runs short of system page-table entries (check_memory).
#pragma once

#include <span>

#include "engine/keyword_registry.h"

namespace solvix {

std::span<const KeywordDecl> OsKeywords();

// At or below this many free system page-table entries the system is short
// of them.
inline constexpr std::int32_t kLowFreeSystemPtes = 10000;

}  // namespace solvix
