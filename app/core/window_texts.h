// Texts and names the program forms at start-up and in its main window:
// the window title, the elapsed-time text, the work folder and the default
// trace log path.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/scan_window.h"
#include "text/text.h"

namespace solvix {

struct FileVersionNumbers {
  std::uint32_t m_nMajor = 0;
  std::uint32_t m_nMinor = 0;
  std::uint32_t m_nRevision = 0;
  std::uint32_t m_nBuild = 0;
};

// The largest part of BldInfo.ini the title takes.
inline constexpr std::size_t kBuildInfoMaxBytes = 1024;

// "Quorin Vaultline 진단툴 - a.b.c.d Build <text>": the four numbers of the
// program's file version and the text of BldInfo.ini, given as the bytes read
// from it (at most kBuildInfoMaxBytes are used, up to the first zero byte) in
// the ANSI code page.
WString FormatWindowTitle(const FileVersionNumbers& version, std::string_view buildInfoBytes);

// "hh : mm : ss"; hours go on past 24.
WString FormatElapsedTime(std::uint32_t seconds);

// The once-a-second update of the elapsed-time text. Tick counts wrap at 2^32
// as the system's do.
class CElapsedClock {
 public:
  void Start(std::uint32_t startTick) {
    m_nStartTick = startTick;
    m_nSecondsShown = 0;
  }
  // The text to show now, or false when the shown text stays: the whole
  // seconds since the start have not grown, or `shownText` already says them.
  bool Update(std::uint32_t nowTick, WStringView shownText, WString* text);

  std::uint32_t StartTick() const { return m_nStartTick; }
  std::uint32_t SecondsShown() const { return m_nSecondsShown; }

 private:
  std::uint32_t m_nStartTick = 0;
  std::uint32_t m_nSecondsShown = 0;
};

// "<temp folder without trailing backslashes>\Solvix<process id>".
WString FormatWorkFolder(WStringView tempFolder, std::uint32_t processId);

// "<Windows folder without trailing backslashes>\Solvix.log"; empty when the
// Windows folder is unknown (empty).
WString FormatDefaultLogPath(WStringView windowsFolder);

// The start-up message when the check handlers cannot be registered, with
// the error and the keyword the registry refused, as the command line says
// it.
WString DescribeRegistrationFailure(ErrorCode error, WStringView refusedKeyword);

// A string resource in the window's language: the English text where the
// loaded resources have none.
using TextLoader = std::function<WString(std::uint32_t resourceId, WStringView english)>;

// What the main window says of a file (or the trouble folder) its run could
// not use, naming it as `name` (its name in the status line, its path in the
// message): missing, why it cannot be read (access denied, no regular file,
// a loop of links, a line over the bound, out of memory), not deciphered,
// no report.
WString DescribeUnusableFile(const UnusableFileNote& note, WStringView name, const TextLoader& loadText);

// "<name> cannot be read: <why>." for a file that is there but cannot be
// opened or read (access denied, no regular file, a loop of links, a line
// over the bound, out of memory); empty for other codes.
WString DescribeReadFailure(WStringView name, ErrorCode error, const TextLoader& loadText);

}  // namespace solvix
