// The data the compatibility-layer check matches Layers values against,
// kept apart from the matching so that the lists can be read (and grown) on
// their own.
#pragma once

#include <span>

#include "text/text.h"

namespace solvix {

// Executable file names, in their shipped order and spelling (two of them
// twice). Matched against a value name's file name without regard to case.
std::span<const WStringView> CompatProgramList();
// Lower-case texts matched anywhere in a whole value name.
std::span<const WStringView> CompatPathFragments();

}  // namespace solvix
