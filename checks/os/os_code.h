// The rules' classification of Windows versions: one code per release, in
// release order, and the names rules use for them.
#pragma once

#include <cstdint>

#include "platform/os_version.h"
#include "text/text.h"

namespace solvix {

// The codes; 0 stands for a system the table does not know.
enum OsCode : std::int32_t {
  kOsUnknown = 0,
  kOsWin95 = 1,
  kOsWin95Osr2 = 2,
  kOsWin98 = 3,
  kOsWin98Se = 4,
  kOsWinMe = 5,
  kOsWinNt4 = 6,
  kOsWin2000 = 7,
  kOsWinXp = 8,  // XP without a service pack, and the 64-bit XP edition
  kOsWinXpSp1 = 9,
  kOsWinXpSp2 = 10,
  kOsWinXpSp3 = 11,
  kOsWin2003 = 12,
  kOsVista = 13,
  kOsWin2008 = 14,
  kOsWin7 = 15,  // and Server 2008 R2, without SP1
  kOsWin7Sp1 = 16,
  kOsWin2012 = 17,
  kOsWin8 = 18,
  kOsWin81 = 19,
  kOsWin10 = 20,     // before build 14393
  kOsWin10Rs1 = 21,  // builds 14393 to 15062
  kOsWin10Rs2 = 22,  // build 15063 and later
};

// The code of the running system and its service-pack major number (0 when
// the system answered only the plain version structure). False, with both at
// 0, when the system does not say its version, or is NT 3.x or of an unknown
// platform.
bool GetOsCode(IOsInformation& os, std::int32_t* code, std::int32_t* servicePackMajor);

// The code a rule's system name stands for, ignoring case: "winxp", "win7sp1",
// "win10rs2", ... and "-1", an open upper bound (the last code). 0 for any
// other text.
std::int32_t OsCodeFromName(WStringView name);

}  // namespace solvix
