// The check marker: a small program of our own ("Svchk.qrn", beside the
// executable) that proves a program can run at a given place. It is copied
// there, started with its own quoted path as its only argument, creates the
// named event below, waits until the event is set, and ends.
//
// The program's folder is one its user may write (Downloads, as a rule), and
// the program that starts the marker runs elevated: the marker is read once,
// its SHA-256 compared with the digest of the marker this build made (built
// into the programs, as the rules key is), and the very bytes compared are
// what is written to the place and started. A replaced marker is never
// copied, let alone started.
#pragma once

#include <memory>

#include "platform/errors.h"
#include "platform/signature.h"
#include "text/text.h"

namespace solvix {

inline constexpr WStringView kCheckMarkerFileName = u"Svchk.qrn";
inline constexpr WStringView kCheckMarkerEventName = u"Local\\SVCHK_{610B42E1-D176-4cd7-9FE0-A2315C3493D6}";

class ICheckMarker {
 public:
  virtual ~ICheckMarker() = default;
  // Copies the marker to `path` (replacing a file there), starts it, waits
  // about ten seconds for its event, lets it end and deletes the copy.
  // 0 when the marker ran; 1168 when the marker itself is missing, 577
  // (kErrorInvalidImageHash) when its bytes are not the marker the build
  // made, 266 when it cannot be read or the copy failed, the start error
  // when it did not start, 1067 when it never made its event.
  virtual ErrorCode Run(WStringView path) = 0;
};

// The SHA-256 of the Svchk.qrn this build made (recorded by the build after
// linking it, app/svchk/CMakeLists.txt); all zero on Linux, where no marker
// is built.
Sha256Digest BuiltInCheckMarkerDigest();

// The marker found in `sourceFolder` (normally the program's own folder),
// run only when its bytes have the SHA-256 `digest`. On Linux no program can
// be run this way: every run answers 1168.
std::unique_ptr<ICheckMarker> CreateSystemCheckMarker(WStringView sourceFolder, const Sha256Digest& digest);

// One run of the marker that ships beside the running program, checked
// against BuiltInCheckMarkerDigest.
ErrorCode RunCheckMarker(WStringView path);

}  // namespace solvix
