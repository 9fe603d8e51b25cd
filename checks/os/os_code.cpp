/*
 * Reduces the running Windows version to one code, and a system name from a rule to a code on the
 * same scale, so that check_os can test ranges with plain integer comparisons. The version's
 * platform id picks the 9x or the NT path. On the NT path, a reported 6.2 or 10 leads to a second
 * query for the true version, because the reported one may be lower than the real one.
 */
#include "checks/os/os_code.h"

namespace solvix {

namespace {

// "-1" shares the code of win10rs2, so "win7,<=,-1" accepts codes from win7 up to that release.
constexpr struct {
  WStringView name;
  std::int32_t code;
} kOsNames[] = {
    {u"win95", kOsWin95},       {u"win95osr2", kOsWin95Osr2}, {u"win98", kOsWin98},       {u"win98se", kOsWin98Se},
    {u"winme", kOsWinMe},       {u"winnt4", kOsWinNt4},       {u"win2000", kOsWin2000},   {u"winxp", kOsWinXp},
    {u"winxpsp1", kOsWinXpSp1}, {u"winxpsp2", kOsWinXpSp2},   {u"winxpsp3", kOsWinXpSp3}, {u"win2003", kOsWin2003},
    {u"vista", kOsVista},       {u"win2008", kOsWin2008},     {u"win7", kOsWin7},         {u"win7sp1", kOsWin7Sp1},
    {u"win8", kOsWin8},         {u"win8.1", kOsWin81},        {u"win10", kOsWin10},       {u"win10rs1", kOsWin10Rs1},
    {u"win10rs2", kOsWin10Rs2}, {u"-1", kOsWin10Rs2},
};

// Windows 10 by its true build; 0 for a minor version the table has no
// release for.
std::int32_t Windows10Code(const OsVersion& trueVersion) {
  // Tested from the newest build down: 14393 to 15062 give kOsWin10Rs1, and anything from 15063
  // up, such as 19045, stays kOsWin10Rs2.
  if (trueVersion.m_dwBuild >= 15063) return kOsWin10Rs2;
  if (trueVersion.m_dwBuild >= 14393) return kOsWin10Rs1;
  return trueVersion.m_dwMinor == 0 ? kOsWin10 : kOsUnknown;
}

std::int32_t Win9xCode(const OsVersion& v) {
  // Windows 9x put its release letter in the second character of the
  // service-pack text (" A", " B", " C").
  const char16_t letter = v.m_strServicePack.size() > 1 ? v.m_strServicePack[1] : u'\0';
  if (v.m_dwMajor == 4 && v.m_dwMinor == 0) return letter == u'C' || letter == u'B' ? kOsWin95Osr2 : kOsWin95;
  if (v.m_dwMajor == 4 && v.m_dwMinor < 90) return letter == u'A' || letter == u'B' ? kOsWin98Se : kOsWin98;
  return kOsWinMe;
}

std::int32_t NtCode(IOsInformation& os, const OsVersion& v) {
  const bool workstation = v.m_byProductType == kProductWorkstation;
  switch (v.m_dwMajor) {
    case 4:
      return kOsWinNt4;
    case 5:
      if (v.m_dwMinor == 0) return kOsWin2000;
      if (v.m_dwMinor == 1) {
        switch (v.m_wServicePackMajor) {
          case 1: return kOsWinXpSp1;
          case 2: return kOsWinXpSp2;
          case 3: return kOsWinXpSp3;
          default: return kOsWinXp;
        }
      }
      // Minor 2 and above: a workstation here counts as plain XP, whatever its service pack.
      return workstation ? kOsWinXp : kOsWin2003;
    case 6:
      switch (v.m_dwMinor) {
        case 0:
          return workstation ? kOsVista : kOsWin2008;
        case 1:
          // The product type is not consulted, so a server reporting 6.1 gets a Windows 7 code
          // too.
          return StartsWithNoCase(v.m_strServicePack, u"Service Pack 1") ? kOsWin7Sp1 : kOsWin7;
        case 2: {
          // What Windows 8.1 and 10 report to a program that does not declare
          // them; the true version tells.
          OsVersion trueVersion;
          if (os.GetTrueVersion(&trueVersion)) {
            if (trueVersion.m_dwMajor == 10) return Windows10Code(trueVersion);
            if (trueVersion.m_dwMajor == 6 && trueVersion.m_dwMinor == 3) return kOsWin81;
          }
          // Reached when the true version cannot be read or is itself 6.2.
          return workstation ? kOsWin8 : kOsWin2012;
        }
        case 3:
          return kOsWin81;
        default:
          return kOsUnknown;
      }
    case 10: {
      OsVersion trueVersion;
      return Windows10Code(os.GetTrueVersion(&trueVersion) ? trueVersion : v);
    }
    default:
      return kOsUnknown;
  }
}

}  // namespace

// Both outputs are set before anything can fail, so a caller may ignore the result and still read
// defined values.
bool GetOsCode(IOsInformation& os, std::int32_t* code, std::int32_t* servicePackMajor) {
  *code = kOsUnknown;
  *servicePackMajor = 0;
  OsVersion v;
  if (!os.GetOsVersion(&v)) return false;
  if (v.m_dwPlatformId == kPlatformWin9x) {
    *code = Win9xCode(v);
    return true;
  }
  if (v.m_dwPlatformId != kPlatformNt || v.m_dwMajor <= 3) return false;
  *code = NtCode(os, v);
  if (v.m_bExtended) *servicePackMajor = v.m_wServicePackMajor;
  return true;
}

// An unlisted name, or one with a blank beside it, yields kOsUnknown rather than an error.
std::int32_t OsCodeFromName(WStringView name) {
  for (const auto& entry : kOsNames) {
    if (EqualsNoCase(name, entry.name)) return entry.code;
  }
  return kOsUnknown;
}

}  // namespace solvix
