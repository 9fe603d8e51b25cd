// The event-log family: exist_system_event, whether an event was logged in
// the Application, System or Security log within five days, on this computer
// or in a report's event files.
#pragma once

#include <cstdint>
#include <span>

#include "engine/keyword_registry.h"
#include "report/event_log_info.h"

namespace solvix {

std::span<const KeywordDecl> EventLogKeywords();

// Reads the pieces of an exist_system_event line (name=value, split at
// every "=" and taken as written) into the log to search and a filter whose
// "present" flags say which criteria apply. 87 for no pieces, or when the
// source or event_id piece is missing (the filter is then reset); 11 for a
// piece without "=", an unknown name or a value that does not read.
[[nodiscard]] ErrorCode ParseEventFilter(const WStringArray& pieces, WString* logName, EVENTLOGINFO* filter);

// Whether the filter matches a record of a newest-first list within
// `window` seconds of `now`. The walk stops at the first record outside the
// window; a record newer than the one before it is out of order and passed
// over. A criterion is tested only when both filter and record have it.
bool MatchEvents(const EVENTLOGINFO& filter, const EventLogList& list, std::uint32_t now, std::uint32_t window);

}  // namespace solvix
