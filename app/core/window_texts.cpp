/*
 * Builds the window title, the elapsed-time text and two start-up paths. The clock keeps the last
 * second it handled, so a timer may call Update more often than once a second without causing
 * redraws.
 */
#include "app/core/window_texts.h"

#include "text/codepage.h"

namespace solvix {

namespace {
constexpr WStringView kTitleFormat = u"Quorin Vaultline 진단툴 - %d.%d.%d.%d Build %s";
}  // namespace

WString FormatWindowTitle(const FileVersionNumbers& version, std::string_view buildInfoBytes) {
  std::string_view text = buildInfoBytes.substr(0, kBuildInfoMaxBytes);
  // The file is read into a zero-terminated buffer: a zero byte ends the text.
  text = text.substr(0, text.find('\0'));
  return Format(kTitleFormat, version.m_nMajor, version.m_nMinor, version.m_nRevision, version.m_nBuild,
                MultiByteToWide(text, kCpAcp));
}

WString FormatElapsedTime(std::uint32_t seconds) {
  // 3725 seconds give "01 : 02 : 05", and 90000 give "25 : 00 : 00".
  return Format(u"%02d : %02d : %02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

bool CElapsedClock::Update(std::uint32_t nowTick, WStringView shownText, WString* text) {
  // Unsigned subtraction stays right when the tick count wraps: from 4294966296 to 1000 is 2000
  // ms, so 2 seconds.
  const std::uint32_t seconds = (nowTick - m_nStartTick) / 1000;
  // Start sets the shown count to 0, so the first text comes after one full second.
  if (seconds <= m_nSecondsShown) return false;
  // Stored before the text is compared, so this second is not formatted again even if the text
  // already matches.
  m_nSecondsShown = seconds;
  WString next = FormatElapsedTime(seconds);
  if (next == shownText) return false;
  *text = std::move(next);
  return true;
}

WString FormatWorkFolder(WStringView tempFolder, std::uint32_t processId) {
  return Format(u"%s\\Solvix%d", TrimRightChars(tempFolder, u"\\"), processId);
}

WString FormatDefaultLogPath(WStringView windowsFolder) {
  if (windowsFolder.empty()) return {};
  return TrimRightChars(windowsFolder, u"\\") + u"\\Solvix.log";
}

}  // namespace solvix
