// The module family: whether a DLL exports a function, and whether a named
// event, mutex or semaphore exists. Live forms only.
#pragma once

#include <span>

#include "engine/keyword_registry.h"

namespace solvix {

std::span<const KeywordDecl> ModuleKeywords();

}  // namespace solvix
