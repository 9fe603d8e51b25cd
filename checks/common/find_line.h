// The line search that the product-log checks and the WMI check share, and
// what a check over a log answers when its log was not read whole.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

class CTroubleContext;

// Mode of a line search: every text must occur in the line (kMatchAll), or
// one is enough (any other value).
inline constexpr std::int32_t kMatchAll = 1;

// Every line search over a file answers how its reading ended: kErrorSuccess
// when it stopped at a match or read the file to its end; else why the file
// was not read whole, and then what it found is only what lay before: the
// open error (2 when there is no file at the path), 13 (kErrorInvalidData)
// for a line over kMaxLineBytes, the read error. A line found before the
// point where reading stopped is found: the search stops there and never
// meets the cut. "No line" is an answer only with kErrorSuccess.

// Into *index the index of the first line, counted from 0 with empty lines
// included and at `firstLine` or after, that holds the keywords (each
// compared lower-cased with the lower-cased line); -1 when none does, or
// when no keyword is given (the file is then not read). The file is read by
// CLineReaderAuto (UTF-16, update-agent log or 8-bit text in `codePage`, 0
// for the ANSI code page).
[[nodiscard]] ErrorCode FindLineWithKeywords(WStringView path, const WStringArray& keywords, std::int32_t mode,
                                             std::int32_t firstLine, std::uint32_t codePage, std::int32_t* index);

// Whether the line holds the texts, each lower-cased, by the mode: all of
// them for kMatchAll, else at least one. The line is taken as given, so a
// caller that wants no regard to case lower-cases it first.
bool LineHoldsTexts(WStringView line, const WStringArray& texts, std::int32_t mode);

// What a check over the log at `path` (or another text file it searches by
// lines, such as the hosts file) answers after its search ended with `err`
// and `found`. A file that is not there (2) holds no line: 0, and *outcome
// false. A file that is there but was not read whole decides nothing: `err`
// goes back and *outcome is left alone, so the trouble is not judged, and
// the context names the file and why in words. Else 0 and *outcome =
// found (a search that found its line stopped there and gave 0).
[[nodiscard]] ErrorCode JudgeLogRead(CTroubleContext* context, WStringView path, ErrorCode err, bool found,
                                     std::optional<bool>* outcome);

}  // namespace solvix
