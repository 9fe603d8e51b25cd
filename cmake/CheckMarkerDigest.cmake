# Writes the source of BuiltInCheckMarkerDigest (platform/check_marker.h):
# the SHA-256 of the check marker just linked. Run as
#   cmake -DMARKER=<Svchk.qrn> -DOUTPUT=<source> -P CheckMarkerDigest.cmake
file(SHA256 "${MARKER}" sx_marker_hex)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," sx_marker_bytes "${sx_marker_hex}")
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT
"// Made by cmake/CheckMarkerDigest.cmake from the check marker this build linked.
#include \"platform/check_marker.h\"

namespace solvix {

Sha256Digest BuiltInCheckMarkerDigest() { return Sha256Digest{${sx_marker_bytes}}; }

}  // namespace solvix
")
