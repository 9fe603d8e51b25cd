// swscanf over a rule's or a log's text, for the formats the checks use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/text.h"

namespace solvix {

// The conversions of swscanf over `format`: "%d" (kept in `values`, at most
// `maxValues` of them) and "%x" (read but not kept), white space that matches
// any run of white space, and literal characters. The number of conversions
// made before the text stopped matching.
std::size_t ScanFormat(WStringView text, WStringView format, std::int32_t* values, std::size_t maxValues);

}  // namespace solvix
