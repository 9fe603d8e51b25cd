// The line search that the product-log checks and the WMI check share.
#pragma once

#include <cstdint>

#include "text/text.h"

namespace solvix {

// Mode of a line search: every text must occur in the line (kMatchAll), or
// one is enough (any other value).
inline constexpr std::int32_t kMatchAll = 1;

// Index of the first line, counted from 0 with empty lines included and at
// `firstLine` or after, that holds the keywords (each compared lower-cased
// with the lower-cased line). The file is read by CLineReaderAuto (UTF-16,
// update-agent log or 8-bit text in `codePage`, 0 for the ANSI code page).
// -1 when the file cannot be opened, no keyword is given or no line holds
// them.
std::int32_t FindLineWithKeywords(WStringView path, const WStringArray& keywords, std::int32_t mode,
                                  std::int32_t firstLine, std::uint32_t codePage);

// Whether the line holds the texts, each lower-cased, by the mode: all of
// them for kMatchAll, else at least one. The line is taken as given, so a
// caller that wants no regard to case lower-cases it first.
bool LineHoldsTexts(WStringView line, const WStringArray& texts, std::int32_t mode);

}  // namespace solvix
