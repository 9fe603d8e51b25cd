/*
 * Forms the program's start-up and main window texts from plain values, without touching a window.
 * The messages about unusable files share one table of reasons, ReadFailureReason, in which an
 * empty string means the code has no wording of its own. Each caller settles what happens then:
 * DescribeReadFailure stays empty, while DescribeUnusableFile falls back to the error number.
 * These messages go through loadText with an English default; the title and the registration
 * failure are fixed texts.
 */
#include "app/core/window_texts.h"

#include "app/res/resource.h"
#include "report/report_ids.h"

#include "platform/codepage.h"

namespace solvix {

namespace {
constexpr WStringView kTitleFormat = u"Quorin Vaultline 진단툴 - %d.%d.%d.%d Build %s";
}  // namespace

WString FormatWindowTitle(const FileVersionNumbers& version, std::string_view buildInfoBytes) {
  // The cut to the limit comes first, so a zero byte beyond it plays no part. Without a zero byte,
  // find returns npos and the whole remaining text is kept.
  std::string_view text = buildInfoBytes.substr(0, kBuildInfoMaxBytes);
  // The file is read into a zero-terminated buffer: a zero byte ends the text.
  text = text.substr(0, text.find('\0'));
  return Format(kTitleFormat, version.m_nMajor, version.m_nMinor, version.m_nRevision, version.m_nBuild,
                MultiByteToWide(text, kCpAcp));
}

WString DescribeRegistrationFailure(ErrorCode error, WStringView refusedKeyword) {
  return Format(u"Solvix cannot start: its checks could not be registered (error %d at the keyword %s).", error,
                refusedKeyword);
}

WString FormatElapsedTime(std::uint32_t seconds) {
  // 3725 seconds give 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, so "01 : 02 : 05".
  return Format(u"%02d : %02d : %02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

bool CElapsedClock::Update(std::uint32_t nowTick, WStringView shownText, WString* text) {
  // Unsigned subtraction stays right across the wrap of the tick count: a start at 4294967000 and
  // a current tick of 704 give 1000 ms, one second.
  const std::uint32_t seconds = (nowTick - m_nStartTick) / 1000;
  // Second 0 ends here as well, since Start sets the count to 0. *text is left alone whenever the
  // result is false.
  if (seconds <= m_nSecondsShown) return false;
  m_nSecondsShown = seconds;
  WString next = FormatElapsedTime(seconds);
  if (next == shownText) return false;
  *text = std::move(next);
  return true;
}

WString FormatWorkFolder(WStringView tempFolder, std::uint32_t processId) {
  // "C:\Temp\" and process 42 give "C:\Temp\Solvix42".
  return Format(u"%s\\Solvix%d", TrimRightChars(tempFolder, u"\\"), processId);
}

WString FormatDefaultLogPath(WStringView windowsFolder) {
  // Without this test an unknown folder would yield "\Solvix.log", a path at the root of the
  // current drive.
  if (windowsFolder.empty()) return {};
  return TrimRightChars(windowsFolder, u"\\") + u"\\Solvix.log";
}

namespace {

// Why a file could not be read, for the codes a user can act on; empty for
// the others.
WString ReadFailureReason(ErrorCode error, const TextLoader& loadText) {
  switch (error) {
    case kErrorAccessDenied: return loadText(IDS_REASON_ACCESS_DENIED, u"access denied");
    case kErrorBadFileType:
      return loadText(IDS_REASON_NOT_REGULAR, u"not a regular file (a pipe, a device or a socket)");
    case kErrorCantResolveFilename: return loadText(IDS_REASON_LINK_LOOP, u"too many levels of symbolic links");
    case kErrorInvalidData: return loadText(IDS_REASON_LINE_TOO_LONG, u"a line is longer than 64 MB");
    case kErrorNotEnoughMemory: return loadText(IDS_REASON_OUT_OF_MEMORY, u"out of memory");
    default: return {};
  }
}

WString CannotBeRead(WStringView name, WStringView reason, const TextLoader& loadText) {
  return Format(loadText(IDS_FILE_CANNOT_BE_READ, u"%s cannot be read: %s."), name, reason);
}

}  // namespace

WString DescribeReadFailure(WStringView name, ErrorCode error, const TextLoader& loadText) {
  const WString reason = ReadFailureReason(error, loadText);
  return reason.empty() ? WString() : CannotBeRead(name, reason, loadText);
}

WString DescribeUnusableFile(const UnusableFileNote& note, WStringView name, const TextLoader& loadText) {
  const ErrorCode error = note.m_nError;
  const WString reason = ReadFailureReason(error, loadText);
  const auto cannotBeRead = [&] { return CannotBeRead(name, reason, loadText); };
  switch (note.m_eKind) {
    case UnusableFile::kTroublesFolder:
      return Format(loadText(IDS_NO_TROUBLE_FILES,
                             u"There are no trouble files (*.db) to read in %s, so nothing can be scanned."),
                    name);
    case UnusableFile::kRuleFile:
      // Three codes count as missing. They are tested before the general wording, which would
      // otherwise report them only by number.
      if (error == kErrorNotFound || error == kErrorFileNotFound || error == kErrorPathNotFound) {
        return Format(loadText(IDS_RULE_FILE_MISSING, u"The rule file %s is missing."), name);
      }
      if (error == kErrorBadFormat) {
        return Format(
            loadText(IDS_RULE_FILE_UNREADABLE,
                     u"The rule file %s cannot be deciphered: the rule-file key is wrong or the file is damaged."),
            name);
      }
      // A code without a reason still gives a full sentence, such as "<name> cannot be read: error
      // 1234."
      return CannotBeRead(name, reason.empty() ? Format(u"error %d", error) : reason, loadText);
    case UnusableFile::kSettings:
      return CannotBeRead(name, reason.empty() ? Format(u"error %d", error) : reason, loadText);
    case UnusableFile::kReport:
      if (error == kErrorBadFormat) return Format(loadText(IDS_NOT_A_REPORT, u"%s is not a system report."), name);
      if (error == kErrorReportUnrecognized) {
        return Format(loadText(IDS_REPORT_NO_LABELS, u"%s: " + WString(kReportUnrecognizedText)), name);
      }
      if (!reason.empty()) return cannotBeRead();
      break;
  }
  // Reached for a report whose error has no wording above.
  return Format(loadText(IDS_REPORT_UNREADABLE, u"The report %s cannot be read (error %d)."), name, error);
}

}  // namespace solvix
