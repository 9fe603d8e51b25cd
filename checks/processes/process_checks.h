// The process family: programs that run, modules loaded into them, programs
// run from below a folder, and whether a program can run at a given place
// (the check marker).
#pragma once

#include <span>

#include "engine/keyword_registry.h"

namespace solvix {

std::span<const KeywordDecl> ProcessKeywords();

}  // namespace solvix
