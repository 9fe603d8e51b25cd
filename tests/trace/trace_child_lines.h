// The lines both sides of the shared-log test write, and how they are checked.
#pragma once

#include <string>

#include "trace/trace.h"

namespace solvix::testing {

inline constexpr WStringView kSharedLogProgram = u"TraceChild";

// The real system, with a registry key that does not exist, so that only the
// arguments decide.
inline bool InitSharedLog(TraceHelper::CTraceLog* log, const WString& logFile) {
  return log->InitTrace(kSharedLogProgram, u"HKLM", u"Software\\Solvix\\TraceTestNoSuchKey", logFile, 0, 7, true,
                        true, true, false, true, 0);
}

// Long lines, so that writes that are not ordered would overlap.
inline WString SharedLogPadding() { return WString(400, u'='); }

inline void WriteTaggedLines(TraceHelper::CTraceLog* log, const WString& tag, int count) {
  const WString padding = SharedLogPadding();
  for (int i = 0; i < count; ++i) TraceHelper::TraceTrouble(log, u"%s line %d %s", tag, i, padding);
}

}  // namespace solvix::testing
