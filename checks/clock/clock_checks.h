// The clock family: whether the computer's clock is off from a time server
// by more than a limit (check_datetime), and whether today lies outside a
// window of dates (check_systemtime). Live only.
#pragma once

#include <span>

#include "engine/keyword_registry.h"

namespace solvix {

std::span<const KeywordDecl> ClockKeywords();

}  // namespace solvix
