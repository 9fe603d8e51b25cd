// One event of an event log, as the event check searches it.
//
// The live event-log reader and the report reader both produce these records;
// the same structure serves the event check as its search filter, where a set
// "present" flag means that the criterion applies.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "text/text.h"

namespace solvix {

struct EVENTLOGINFO {
  std::uint32_t m_nEventId = 0;  // low 16 bits of the Windows event identifier
  std::uint32_t m_nTime = 0;     // seconds since 1970-01-01 UTC
  bool m_bTypePresent = false;
  std::uint16_t m_nType = 0;     // 1 error, 2 warning, 4 information, 8 audit success, 16 audit failure
  bool m_bCategoryPresent = false;
  std::uint16_t m_nCategory = 0;
  bool m_bSourcePresent = false;
  WString m_strSource;
  bool m_bStringsPresent = false;
  WStringArray m_arrStrings;  // live: insertion strings; report: description and continuation lines
};

// A log's events in the order its reader produced them.
using EventLogList = std::vector<std::unique_ptr<EVENTLOGINFO>>;

}  // namespace solvix
