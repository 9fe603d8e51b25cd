/*
 * Runs direct checks from gate to flag and turns rule text into numbers, folders and operands.
 * Both entries of CDirectCheck pass the shared gate before a test runs, and a flag changes only
 * after a test succeeds with a decision. The number readers share one digit scanner and differ in
 * what they do with a value that is too large: wrap it or hold it at a limit. ProbeFolder,
 * MakeProbeFolder and RemoveMadeFolders fit together as cut, make and take back, linked by the
 * list of folders made.
 */
#include "checks/system/check_helpers.h"

#include <limits>

#include "engine/param_mgr.h"
#include "platform/folder.h"
#include "platform/system_helpers.h"

namespace solvix {

ErrorCode CDirectCheck::CheckSystem(CTroubleContext* context, const WString& params, std::int32_t mode) {
  ErrorCode result = kErrorSuccess;
  if (SkipDirectCheck(context, params, mode, &result)) return result;
  std::optional<bool> outcome;
  const ErrorCode err = Test(context, params, &outcome);
  if (err != kErrorSuccess) return err;
  // An empty outcome leaves the flag as earlier checks set it. Writing false instead would, in
  // mode 1, end the block.
  if (outcome) WriteOutcome(context, mode, *outcome);
  return kErrorSuccess;
}

ErrorCode CDirectCheck::CheckReport(CTroubleContext* context, const WString& params, std::int32_t mode) {
  if (!HasReportForm()) return kErrorNotSupported;
  ErrorCode result = kErrorSuccess;
  if (SkipDirectCheck(context, params, mode, &result)) return result;
  // Looked up after the gates, so a check that need not run answers 0 even when no report is
  // loaded.
  const CQrnRptInfo* report = context->m_pEnv ? context->m_pEnv->m_pReport : nullptr;
  if (!report) return kErrorNotSupported;
  std::optional<bool> outcome;
  const ErrorCode err = ReportTest(context, *report, params, &outcome);
  if (err != kErrorSuccess) return err;
  if (outcome) WriteOutcome(context, mode, *outcome);
  return kErrorSuccess;
}

ErrorCode CDirectCheck::ReportTest(CTroubleContext*, const CQrnRptInfo&, const WString&, std::optional<bool>*) {
  return kErrorNotSupported;
}

namespace {

std::size_t SkipSpace(WStringView text, std::size_t pos) {
  while (pos < text.size() && IsCSpace(text[pos])) ++pos;
  return pos;
}

// Sign and digits in a base, from `pos`. The magnitude saturates at 2^63 so
// callers can wrap or clamp as the C function they stand for does.
bool ScanDigits(WStringView text, std::size_t pos, int base, bool* negative, std::uint64_t* magnitude,
                std::size_t* end) {
  *negative = false;
  if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
    *negative = text[pos] == u'-';
    ++pos;
  }
  // The prefix does not count as a digit: "0x1F" gives 31, while "0x" alone fails.
  if (base == 16 && pos + 1 < text.size() && text[pos] == u'0' && (text[pos + 1] == u'x' || text[pos + 1] == u'X')) {
    pos += 2;
  }
  std::uint64_t value = 0;
  bool any = false;
  for (; pos < text.size(); ++pos) {
    const char16_t c = text[pos];
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    if (digit < 0) break;
    any = true;
    constexpr std::uint64_t kCap = std::uint64_t{1} << 63;
    // Tests before multiplying, so the product cannot overflow. In base 10, 922337203685477580
    // followed by 8 gives exactly 2^63; followed by 9 it is capped there, and further digits leave
    // it there.
    value = value > (kCap - digit) / base ? kCap : value * base + digit;
  }
  *magnitude = value;
  if (end) *end = pos;
  return any;
}

}  // namespace

bool ScanDecimal(WStringView text, std::int32_t* value, std::size_t* end) {
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!ScanDigits(text, SkipSpace(text, 0), 10, &negative, &magnitude, end)) return false;
  // Keeps the low 32 bits and negates them unsigned, where wrapping is defined: "4294967297" gives
  // 1.
  const auto low = static_cast<std::uint32_t>(magnitude);
  *value = static_cast<std::int32_t>(negative ? 0u - low : low);
  return true;
}

bool ScanHex(WStringView text, std::uint32_t* value) {
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!ScanDigits(text, SkipSpace(text, 0), 16, &negative, &magnitude, nullptr)) return false;
  const auto low = static_cast<std::uint32_t>(magnitude);
  *value = negative ? 0u - low : low;
  return true;
}

std::int32_t ToLong(WStringView text) {
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!ScanDigits(text, SkipSpace(text, 0), 10, &negative, &magnitude, nullptr)) return 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
  // The negative side reaches one further: "-2147483648" is kept and "-2147483649" is held at it.
  // The negation runs in 64 bits because 2147483648 does not fit a signed 32-bit value.
  if (negative) return magnitude > kMax + 1 ? std::numeric_limits<std::int32_t>::min()
                                            : static_cast<std::int32_t>(0 - static_cast<std::int64_t>(magnitude));
  return magnitude > kMax ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(magnitude);
}

std::int64_t ToInt64(WStringView text) {
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!ScanDigits(text, SkipSpace(text, 0), 10, &negative, &magnitude, nullptr)) return 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
  // A magnitude of 2^63, read or capped, goes straight to the minimum, since it does not fit the
  // signed type before negation.
  if (negative) return magnitude > kMax ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
  return magnitude > kMax ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(magnitude);
}

bool IsBareDrive(WStringView folder) { return folder.size() == 2 && folder[1] == u':'; }

ErrorCode ParseExpandedString(const CTroubleContext* context, const WString& params, WString* text) {
  WStringArray strings;
  const ErrorCode err = ParseParams(context, kShapeSz, params, &strings);
  if (err != kErrorSuccess) return err;
  *text = ExpandParam(context, strings[0]);
  return kErrorSuccess;
}

bool MakeProbeFolder(const WString& folder, WStringArray* made) {
  // Cleared first, so a bare drive leaves RemoveMadeFolders nothing to remove from an earlier
  // call.
  made->clear();
  return IsBareDrive(folder) || CreateFolderTree(folder, made);
}

ErrorCode ProbeFolder(WStringView path, WString* folder) {
  // "C:\Temp\a.tmp" gives "C:\Temp", and "C:\a.tmp" gives "C:", the form IsBareDrive recognises.
  const std::size_t cut = path.rfind(u'\\');
  if (cut == WStringView::npos || cut == 0) return kErrorBadFormat;
  *folder = WString(path.substr(0, cut));
  return kErrorSuccess;
}

ErrorCode ParseNumericCompare(const CTroubleContext* context, const WString& params, WStringArray* strings) {
  const ErrorCode err = ParseParams(context, kShapeSzCompareNormal, params, strings);
  if (err != kErrorSuccess) return err;
  return IsNumericOperator((*strings)[1]) ? kErrorSuccess : kErrorBadFormat;
}

void RemoveMadeFolders(const WStringArray& made) {
  // A nested folder is made after its parent, so the backward walk reaches it before the parent
  // that holds it.
  for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveFolder(*it);
}

}  // namespace solvix
