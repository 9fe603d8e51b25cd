// The event logs of this computer, read the way ReadEventLogW reads them:
// blocks of whole EVENTLOGRECORDs, newest first. What the records mean is
// read elsewhere (checks/eventlogs), from the bytes alone. Outside Windows no
// log opens.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

// One open log. The handle is closed with the object.
class IEventLogReader {
 public:
  virtual ~IEventLogReader() = default;
  // The next records, newest first, as many whole ones as fit in `size`
  // bytes: 0 with *read bytes; 122 with *needed bytes when the next record
  // does not fit; 38 after the oldest record; else the system's code.
  virtual ErrorCode Read(std::uint8_t* buffer, std::uint32_t size, std::uint32_t* read, std::uint32_t* needed) = 0;
};

class IEventLogs {
 public:
  virtual ~IEventLogs() = default;
  // Opens a log of this computer by name ("Application", "System", ...);
  // the system's code when it does not open.
  virtual ErrorCode Open(WStringView logName, std::unique_ptr<IEventLogReader>* log) = 0;
};

std::unique_ptr<IEventLogs> CreateSystemEventLogs();

}  // namespace solvix
