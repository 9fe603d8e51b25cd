// The line searches of the product-log checks over the logs that the
// guarded product and its components write: its trace logs, the update
// agent's enciphered log and the engine's initialisation log. Every file is
// read by CLineReaderAuto in the ANSI code page (UTF-16 by its byte order
// mark); line indexes count every line read, empty ones included, from 0.
#pragma once

#include <cstdint>

#include <vector>

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

// The time window of every product-log search: five days.
inline constexpr std::uint32_t kLogWindowSeconds = 432000;

// The stamp of a trace-log line: the first bracketed part that reads as
// "[%d:%d:%d:%d:%d:%d]" (year, month, day, hour, minute, second, local
// time). False when no part reads, or the one that reads is no valid time.
bool ReadTraceLogStamp(WStringView line, std::uint32_t* time);
// The stamp of an update-agent line: the text after the "]" of the first
// bracketed part that is followed by "%d/%d/%d %d:%d:%d" (month, day, year
// of the century, hour, minute, second, local time).
bool ReadUpdateLogStamp(WStringView line, std::uint32_t* time);
// The stamp of an engine initialisation line, read from its start as
// "[%x] [%d/%d/%d %d:%d:%d]" (a number, then year, month, day, hour,
// minute, second in UTC).
bool ReadEngineInitStamp(WStringView line, std::uint32_t* time);

// Index of the first stamped line within `window` seconds of `now` that
// holds the texts (each lower-cased; the line as read) by the mode of
// FindLineWithKeywords; -1 when there is none, the file does not open or no
// text is given.
std::int32_t SearchTraceLog(WStringView path, const WStringArray& texts, std::int32_t mode, std::uint32_t now,
                            std::uint32_t window);
// Pairs of consecutive lines whose first is stamped within the window,
// joined and lower-cased, that hold every text: 1 found, 0 not, -1 when the
// file does not open or no text is given.
std::int32_t SearchTraceLogTwoLine(WStringView path, const WStringArray& texts, std::uint32_t now,
                                   std::uint32_t window);
// As SearchTraceLog over the update agent's log, with its stamps and the
// lines lower-cased.
std::int32_t SearchUpdateLog(WStringView path, const WStringArray& texts, std::int32_t mode, std::uint32_t now,
                             std::uint32_t window);
// Whether the engine's log holds a line with every text at or after its
// oldest initialisation of the five days before `nowUtc` (the whole log when
// it has none).
bool SearchEngineInitLog(WStringView path, const WStringArray& texts, std::uint32_t nowUtc);
// The index and the lower-cased text of every non-empty line that holds
// `text` without regard to case. Both lists are emptied first and stay empty
// when the file does not open or the text is empty.
void CollectLinesContaining(WStringView path, WStringView text, std::vector<std::int32_t>* indexes,
                            WStringArray* lines);

// The pieces of an exist_v5ez2007_event_log line: "source=NAME" and
// "text=TEXT" (names without regard to case), split at every "=". 11 for a
// piece without "=" or with another name; 87 when no source or no text was
// given.
[[nodiscard]] ErrorCode ParseLogSourceParams(const WStringArray& pieces, WString* source, WStringArray* texts);

}  // namespace solvix
