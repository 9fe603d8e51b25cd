#include "checks/productlogs/log_search.h"

#include "checks/common/find_line.h"
#include "checks/common/scan_format.h"
#include "engine/param_mgr.h"
#include "report/report_time.h"
#include "streams/line_reader.h"

namespace solvix {

namespace {

constexpr std::uint32_t kAnsiCodePage = 0;
constexpr WStringView kEngineInitMarker = u"----- AscInitialize";

// Year, month, day, hour, minute, second as a broken-down time; false for a
// value no field can hold.
bool ToSystemTime(const std::int32_t (&v)[6], SystemTime* time) {
  // The range only ensures that the 16-bit casts lose nothing. A month of 13 passes here, so
  // callers must still check the converted time for 0.
  for (const std::int32_t value : v) {
    if (value < 0 || value > 0xFFFF) return false;
  }
  *time = SystemTime{static_cast<std::uint16_t>(v[0]), static_cast<std::uint16_t>(v[1]), 0,
                     static_cast<std::uint16_t>(v[2]), static_cast<std::uint16_t>(v[3]),
                     static_cast<std::uint16_t>(v[4]), static_cast<std::uint16_t>(v[5]), 0};
  return true;
}

bool LocalStamp(const std::int32_t (&v)[6], std::uint32_t* time) {
  SystemTime t;
  if (!ToSystemTime(v, &t)) return false;
  *time = LocalTimeToUnixSeconds(t);
  return *time != 0;
}

// Calls `reads` with each bracketed part of the line ("[" to the next "]")
// and the position after it, until it answers true.
template <typename Fn>
bool ForEachBracketedPart(WStringView line, Fn&& reads) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t open = line.find(u'[', from);
    if (open == WStringView::npos) return false;
    // The part ends at the first "]" after the "[", so "[a[b]" is one part and the inner "["
    // starts none.
    const std::size_t close = line.find(u']', open + 1);
    if (close == WStringView::npos) return false;
    // When "]" ends the line, the position handed over equals the line's length; substr still
    // accepts it and gives an empty view.
    if (reads(line.substr(open, close - open + 1), close + 1)) return true;
    from = close + 1;
  }
}

// Subtracts the smaller from the larger, because an unsigned difference the other way round would
// wrap to a huge value.
std::uint32_t Distance(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : b - a; }

// The window reaches both ways and includes its ends: with now 1000000 and window 432000, stamps
// from 568000 to 1432000 pass, so a stamp somewhat ahead of the clock is accepted.
bool StampedWithin(bool (*readStamp)(WStringView, std::uint32_t*), WStringView line, std::uint32_t now,
                   std::uint32_t window) {
  std::uint32_t stamp = 0;
  return readStamp(line, &stamp) && Distance(now, stamp) <= window;
}

enum class LineCase { kAsRead, kLowered };

// The first non-empty line stamped within the window that holds the texts;
// the stamp is read from the line as the search sees it.
ErrorCode SearchStampedLines(WStringView path, const WStringArray& texts, std::int32_t mode, std::uint32_t now,
                             std::uint32_t window, LineCase lineCase, bool (*readStamp)(WStringView, std::uint32_t*),
                             std::int32_t* index) {
  *index = -1;
  if (texts.empty()) return kErrorSuccess;
  CLineReaderAuto reader;
  if (const ErrorCode err = reader.Open(path); err != kErrorSuccess) return err;
  WString line;
  for (std::int32_t at = 0; reader.ReadLine(line, kAnsiCodePage); ++at) {
    if (line.empty()) continue;
    if (lineCase == LineCase::kLowered) MakeLower(line);
    if (StampedWithin(readStamp, line, now, window) && LineHoldsTexts(line, texts, mode)) {
      *index = at;
      return kErrorSuccess;
    }
  }
  return reader.Status();
}

// Calls `visit` with the index and the lower-cased text of each non-empty
// line that holds `text` without regard to case, until it answers true
// (kErrorSuccess then). An empty text reads no file.
template <typename Fn>
ErrorCode ForEachLineContaining(WStringView path, WStringView text, Fn&& visit) {
  if (text.empty()) return kErrorSuccess;
  CLineReaderAuto reader;
  if (const ErrorCode err = reader.Open(path); err != kErrorSuccess) return err;
  const WString lowerText = ToLower(text);
  WString line;
  for (std::int32_t index = 0; reader.ReadLine(line, kAnsiCodePage); ++index) {
    if (line.empty()) continue;
    MakeLower(line);
    if (line.find(lowerText) == WString::npos) continue;
    if (visit(index, std::move(line))) return kErrorSuccess;
  }
  return reader.Status();
}

}  // namespace

bool ReadTraceLogStamp(WStringView line, std::uint32_t* time) {
  // The first part that reads as six numbers is the stamp, valid or not.
  std::int32_t v[6] = {};
  bool read = false;
  ForEachBracketedPart(line, [&](WStringView part, std::size_t) {
    read = ScanFormat(part, u"[%d:%d:%d:%d:%d:%d]", v, 6) == 6;
    return read;
  });
  return read && LocalStamp(v, time);
}

bool ReadUpdateLogStamp(WStringView line, std::uint32_t* time) {
  std::int32_t v[6] = {};
  bool read = false;
  ForEachBracketedPart(line, [&](WStringView, std::size_t after) {
    // Scanning starts behind the bracket, not inside it. A date of 3/15/24 10:20:30 fills v with
    // 3, 15, 24, 10, 20, 30, which is reordered below to 2024, 3, 15, 10, 20, 30.
    read = ScanFormat(line.substr(after), u"%d/%d/%d %d:%d:%d", v, 6) == 6;
    return read;
  });
  if (!read) return false;
  // Month, day and the year of the century come first.
  const std::int32_t stamp[6] = {static_cast<std::int32_t>(static_cast<std::uint32_t>(v[2]) + 2000u), v[0], v[1],
                                 v[3], v[4], v[5]};
  // The year was added as unsigned, so a huge value wraps to a negative one without signed
  // overflow, and the range check in ToSystemTime then refuses it.
  return LocalStamp(stamp, time);
}

bool ReadEngineInitStamp(WStringView line, std::uint32_t* time) {
  std::int32_t v[6] = {};
  // Seven conversions must succeed: the leading hexadecimal number and the six parts of the time.
  if (ScanFormat(line, u"[%x] [%d/%d/%d %d:%d:%d]", v, 6) != 7) return false;
  SystemTime t;
  if (!ToSystemTime(v, &t)) return false;
  *time = UtcTimeToUnixSeconds(t);
  return *time != 0;
}

ErrorCode SearchTraceLog(WStringView path, const WStringArray& texts, std::int32_t mode, std::uint32_t now,
                         std::uint32_t window, std::int32_t* index) {
  return SearchStampedLines(path, texts, mode, now, window, LineCase::kAsRead, &ReadTraceLogStamp, index);
}

ErrorCode SearchTraceLogTwoLine(WStringView path, const WStringArray& texts, std::uint32_t now, std::uint32_t window,
                                bool* found) {
  *found = false;
  if (texts.empty()) return kErrorSuccess;
  CLineReaderAuto reader;
  if (const ErrorCode err = reader.Open(path); err != kErrorSuccess) return err;
  WString first;
  WString second;
  if (!reader.ReadLine(first, kAnsiCodePage)) return reader.Status();
  while (reader.ReadLine(second, kAnsiCodePage)) {
    if (!first.empty() && !second.empty() && StampedWithin(&ReadTraceLogStamp, first, now, window) &&
        LineHoldsTexts(ToLower(first + second), texts, kMatchAll)) {
      *found = true;
      return kErrorSuccess;
    }
    first = std::move(second);
  }
  return reader.Status();
}

ErrorCode SearchUpdateLog(WStringView path, const WStringArray& texts, std::int32_t mode, std::uint32_t now,
                          std::uint32_t window, std::int32_t* index) {
  return SearchStampedLines(path, texts, mode, now, window, LineCase::kLowered, &ReadUpdateLogStamp, index);
}

ErrorCode CollectLinesContaining(WStringView path, WStringView text, std::vector<std::int32_t>* indexes,
                                 WStringArray* lines) {
  indexes->clear();
  lines->clear();
  return ForEachLineContaining(path, text, [&](std::int32_t index, WString&& line) {
    indexes->push_back(index);
    lines->push_back(std::move(line));
    return false;
  });
}

ErrorCode SearchEngineInitLog(WStringView path, const WStringArray& texts, std::uint32_t nowUtc, bool* found) {
  *found = false;
  if (texts.empty()) return kErrorSuccess;
  // Only the first recent initialisation is wanted: a log of many markers
  // is not held in memory.
  std::int32_t first = -1;
  const ErrorCode collected = ForEachLineContaining(path, kEngineInitMarker, [&](std::int32_t index, WString&& line) {
    std::uint32_t stamp = 0;
    if (!ReadEngineInitStamp(line, &stamp) || nowUtc > std::uint64_t{stamp} + kLogWindowSeconds) return false;
    first = index;
    return true;
  });
  // The oldest recent initialisation is the first in the file: one found
  // before a cut stands (the walk stopped there), but without one the
  // start is not known.
  if (collected != kErrorSuccess) return collected;
  std::int32_t index = -1;
  const ErrorCode err = FindLineWithKeywords(path, texts, kMatchAll, first < 0 ? 0 : first, kAnsiCodePage, &index);
  *found = index >= 0;
  return err;
}

ErrorCode ParseLogSourceParams(const WStringArray& pieces, WString* source, WStringArray* texts) {
  bool haveSource = false;
  bool haveText = false;
  for (const WString& piece : pieces) {
    WStringArray parts;
    SplitText(piece, u'=', &parts);
    // Parts after the second are not used: "text=a=b" gives the text "a".
    if (parts.size() < 2) return kErrorBadFormat;
    if (EqualsNoCase(parts[0], u"source")) {
      *source = parts[1];
      haveSource = true;
    } else if (EqualsNoCase(parts[0], u"text")) {
      // Texts are appended to the caller's list, which is not emptied first, while a repeated
      // source replaces the earlier one. Both may be partly filled when a later piece fails.
      texts->push_back(parts[1]);
      haveText = true;
    } else {
      return kErrorBadFormat;
    }
  }
  return haveSource && haveText ? kErrorSuccess : kErrorInvalidParameter;
}

}  // namespace solvix
