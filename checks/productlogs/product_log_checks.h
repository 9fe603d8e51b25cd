// The product-log family: lines in the guarded product's trace logs, the
// update agent's log, the antivirus engine's initialisation log and the
// logs the antivirus pre-scan exports, on this computer or among the files
// of a report.
#pragma once

#include <span>

#include "engine/keyword_registry.h"

namespace solvix {

std::span<const KeywordDecl> ProductLogKeywords();

}  // namespace solvix
