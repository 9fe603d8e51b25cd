// Both keywords take their two strings as written (no variables).
#include "checks/clock/clock_checks.h"

#include <cmath>

#include "checks/clock/sntp_client.h"
#include "checks/common/check_base.h"

namespace solvix {

namespace {

// A server that does not answer is asked again at once, up to this many
// times in all.
constexpr int kSntpAttempts = 10;

// check_datetime "<server>" "<limit in seconds>": true when the clock is off
// by more than the limit either way. A limit that is not a number is 0. A
// server that never answers stops the line with the last attempt's code.
class CKeyword_check_datetime final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    ErrorCode err = kErrorSuccess;
    const CCheckPlatform& platform = Platform(context);
    CSNTPClient client(*platform.m_pUdp, *platform.m_pClock);
    SntpResponse response;
    for (int attempt = 0; attempt < kSntpAttempts; ++attempt) {
      err = client.QueryServer(strings[0], &response, kNtpPort);
      if (err == kErrorSuccess) break;
    }
    if (err != kErrorSuccess) return err;
    std::int32_t limit = 0;
    if (!ScanDecimal(strings[1], &limit)) limit = 0;
    *outcome = std::fabs(response.m_dLocalClockOffset) > static_cast<double>(limit);
    return kErrorSuccess;
  }
};

// check_systemtime "<first day>" "<last day>", each "yyyy.mm.dd": true when
// today's local date sorts outside the window (both ends inside). The texts
// are compared as written, unit by unit.
class CKeyword_check_systemtime final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const LocalTime now = Platform(context).m_pClock->LocalCalendarNow();
    const WString today = Format(u"%04d.%02d.%02d", now.nYear, now.nMonth, now.nDay);
    *outcome = today < strings[0] || today > strings[1];
    return kErrorSuccess;
  }
};

constexpr KeywordDecl kClockKeywords[] = {
    {u"check_datetime", true, CheckForms::kLive, true, "SZ_SZ", &Make<CKeyword_check_datetime>},
    {u"check_systemtime", true, CheckForms::kLive, true, "SZ_SZ", &Make<CKeyword_check_systemtime>},
};

}  // namespace

std::span<const KeywordDecl> ClockKeywords() { return kClockKeywords; }

}  // namespace solvix
