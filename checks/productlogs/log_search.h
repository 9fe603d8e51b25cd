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

// Each search answers how its reading ended, as FindLineWithKeywords does
// (find_line.h): kErrorSuccess, or the open error (2 when there is no log),
// 13 for a line over kMaxLineBytes, the read error; what it found is
// then only what lay before, and "not found" means nothing. No text given
// finds nothing, and no file is read.

// Into *index the first stamped line within `window` seconds of `now` that
// holds the texts (each lower-cased; the line as read) by the mode of
// FindLineWithKeywords; -1 when there is none.
[[nodiscard]] ErrorCode SearchTraceLog(WStringView path, const WStringArray& texts, std::int32_t mode,
                                       std::uint32_t now, std::uint32_t window, std::int32_t* index);
// Into *found whether a pair of consecutive lines, the first stamped within
// the window, joined and lower-cased, holds every text.
[[nodiscard]] ErrorCode SearchTraceLogTwoLine(WStringView path, const WStringArray& texts, std::uint32_t now,
                                              std::uint32_t window, bool* found);
// As SearchTraceLog over the update agent's log, with its stamps and the
// lines lower-cased.
[[nodiscard]] ErrorCode SearchUpdateLog(WStringView path, const WStringArray& texts, std::int32_t mode,
                                        std::uint32_t now, std::uint32_t window, std::int32_t* index);
// Into *found whether the engine's log holds a line with every text at or
// after its oldest initialisation of the five days before `nowUtc` (the
// whole log when it has none). A log cut before any such initialisation
// is not searched: a later one would have moved the start.
[[nodiscard]] ErrorCode SearchEngineInitLog(WStringView path, const WStringArray& texts, std::uint32_t nowUtc,
                                            bool* found);
// The index and the lower-cased text of every non-empty line that holds
// `text` without regard to case. Both lists are emptied first; with an
// empty text they stay empty and no file is read. On an error they hold the
// lines before the point where reading stopped.
[[nodiscard]] ErrorCode CollectLinesContaining(WStringView path, WStringView text, std::vector<std::int32_t>* indexes,
                                               WStringArray* lines);

// The pieces of an exist_v5ez2007_event_log line: "source=NAME" and
// "text=TEXT" (names without regard to case), split at every "=". 11 for a
// piece without "=" or with another name; 87 when no source or no text was
// given.
[[nodiscard]] ErrorCode ParseLogSourceParams(const WStringArray& pieces, WString* source, WStringArray* texts);

}  // namespace solvix
