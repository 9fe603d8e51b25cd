// The service family: whether a service runs, how it starts, whether some
// service's display name holds a text, and, from a report only, whether a
// service is registered or signed and which running services are unsigned.
#pragma once

#include <span>

#include "engine/keyword_registry.h"

namespace solvix {

std::span<const KeywordDecl> ServiceKeywords();

}  // namespace solvix
