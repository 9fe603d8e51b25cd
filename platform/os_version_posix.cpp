// No Windows version outside Windows.
#include "platform/os_version.h"

namespace solvix {

bool GetOsVersion(OsVersion* version) {
  *version = OsVersion();
  return false;
}

}  // namespace solvix
