// The check marker: a small program of our own ("Svchk.qrn", beside the
// executable) that proves a program can run at a given place. It is copied
// there, started with its own quoted path as its only argument, creates the
// named event below, waits until the event is set, and ends.
#pragma once

#include <memory>

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

inline constexpr WStringView kCheckMarkerFileName = u"Svchk.qrn";
inline constexpr WStringView kCheckMarkerEventName = u"Local\\SVCHK_{610B42E1-D176-4cd7-9FE0-A2315C3493D6}";

class ICheckMarker {
 public:
  virtual ~ICheckMarker() = default;
  // Copies the marker to `path` (replacing a file there), starts it, waits
  // about ten seconds for its event, lets it end and deletes the copy.
  // 0 when the marker ran; 1168 when the marker itself is missing, 266 when
  // the copy failed, the start error when it did not start, 1067 when it
  // never made its event.
  virtual ErrorCode Run(WStringView path) = 0;
};

// The marker found in `sourceFolder` (normally the program's own folder). On
// Linux no program can be run this way: every run answers 1168.
std::unique_ptr<ICheckMarker> CreateSystemCheckMarker(WStringView sourceFolder);

// One run of the marker that ships beside the running program.
ErrorCode RunCheckMarker(WStringView path);

}  // namespace solvix
