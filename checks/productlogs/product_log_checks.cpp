// Every product-log keyword. Live forms read the logs where the rules say
// they are, with the machine's clock as "now". Report forms read the copies
// the collector put among the report's files: a path of the reported
// computer goes through the report's path aliases, and "now" is the time the
// report was made (local time of the reported computer). A log that is not
// there holds no line: the check is false. A log that is there but was not
// read whole (it cannot be opened, a line runs over the readers' bound, a
// read fails) decides nothing: a line found before the cut is found, but
// "not found" is no answer, and the check returns the error (JudgeLogRead).
#include "checks/productlogs/product_log_checks.h"

#include "checks/common/check_base.h"
#include "checks/common/find_line.h"
#include "checks/productlogs/log_search.h"
#include "engine/param_mgr.h"

namespace solvix {

namespace {

using TimedSearch = ErrorCode (*)(WStringView, const WStringArray&, std::int32_t, std::uint32_t, std::uint32_t,
                                  std::int32_t*);

std::uint32_t ReportNow(const IReportSystemView& report) { return LocalTimeToUnixSeconds(report.GetReportTime()); }

// A path of the reported computer among the report's files; empty when no
// alias applies, and an empty path opens nothing.
WString ReportPath(const CTroubleContext* context, const IReportSystemView& report, const WString& path) {
  WString translated;
  report.TranslatePath(ExpandParam(context, path), &translated);
  return translated;
}

// The log path (as written) and the texts (as written) of a MULTI_SZ line.
struct LogLine {
  WString path;
  WStringArray texts;
};

LogLine SplitLogLine(const WStringArray& strings) {
  LogLine line;
  if (!strings.empty()) {
    line.path = strings[0];
    line.texts.assign(strings.begin() + 1, strings.end());
  }
  return line;
}

// A report form's log line: the log among the report's files, the texts,
// and the report's time as "now". 50 without a report.
struct ReportLogLine {
  WString path;
  WStringArray texts;
  std::uint32_t now = 0;
};

ErrorCode ParseReportLogLine(const CTroubleContext* context, const WStringArray& strings, ReportLogLine* line) {
  const IReportSystemView* report = Report(context);
  if (!report) return kErrorNotSupported;
  LogLine parsed = SplitLogLine(strings);
  line->path = ReportPath(context, *report, parsed.path);
  line->texts = std::move(parsed.texts);
  line->now = ReportNow(*report);
  return kErrorSuccess;
}

// exist_qrntrace_log and exist_freshlane_log: a stamped line of the last
// five days that holds every text. The live form wants the path and at
// least one text (its row says so); the report form finds nothing without
// a text.
class CTimedLogSearch final : public CKeyword_Base {
 public:
  CTimedLogSearch(const KeywordDecl& decl, TimedSearch search) : CKeyword_Base(decl), m_pfnSearch(search) {}

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const LogLine line = SplitLogLine(strings);
    const std::uint32_t now = Platform(context).m_pClock->UnixTimeNow();
    return Search(context, ExpandParam(context, line.path), line.texts, now, outcome);
  }

  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    ReportLogLine line;
    const ErrorCode err = ParseReportLogLine(context, strings, &line);
    if (err != kErrorSuccess) return err;
    return Search(context, line.path, line.texts, line.now, outcome);
  }

 private:
  ErrorCode Search(CTroubleContext* context, const WString& path, const WStringArray& texts, std::uint32_t now,
                   CheckOutcome* outcome) const {
    std::int32_t index = -1;
    const ErrorCode err = m_pfnSearch(path, texts, kMatchAll, now, kLogWindowSeconds, &index);
    return JudgeLogRead(context, path, err, index >= 0, outcome);
  }

  TimedSearch m_pfnSearch;
};

// A stamped trace line and the line after it that together hold every text
// (a message the product wrapped onto a second line). Report only.
class CKeyword_exist_qrntrace_log_twoline final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    ReportLogLine line;
    const ErrorCode err = ParseReportLogLine(context, strings, &line);
    if (err != kErrorSuccess) return err;
    bool found = false;
    const ErrorCode read = SearchTraceLogTwoLine(line.path, line.texts, line.now, kLogWindowSeconds, &found);
    return JudgeLogRead(context, line.path, read, found, outcome);
  }
};

// The engine's initialisation logs, first found wins: the user's and the
// system's temporary folder, each under two names.
constexpr WStringView kEngineLogNames[] = {u"\\z5init.log", u"\\z5init2.log"};

// exist_z5engine_log: every string is a text. "Now" for the markers is the
// machine's UTC clock in both kinds of scan.
class CKeyword_exist_z5engine_log final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const WStringArray& texts = strings;
    WStringArray paths;
    for (const WStringView name : kEngineLogNames) paths.push_back(ExpandParam(context, u"%temp%") + WString(name));
    for (const WStringView name : kEngineLogNames) {
      paths.push_back(ExpandParam(context, u"%windir%") + u"\\temp" + WString(name));
    }
    return SearchAny(context, paths, texts, outcome);
  }

  // The collector copies the user's temporary folder to "Temp" beside the
  // report. The Windows temporary folder is a path of the reported computer
  // and is read through the report's aliases, never on this computer.
  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const IReportSystemView* report = Report(context);
    if (!report) return kErrorNotSupported;
    const WStringArray& texts = strings;
    WStringArray paths;
    for (const WStringView name : kEngineLogNames) paths.push_back(report->GetReportFolder() + u"\\Temp" + WString(name));
    for (const WStringView name : kEngineLogNames) {
      paths.push_back(ReportPath(context, *report, u"%windir%\\temp" + WString(name)));
    }
    return SearchAny(context, paths, texts, outcome);
  }

 private:
  // A log that holds the texts decides, whatever the others gave; only
  // when none does is a log that could not be read whole the answer.
  static ErrorCode SearchAny(CTroubleContext* context, const WStringArray& paths, const WStringArray& texts,
                             CheckOutcome* outcome) {
    const std::uint32_t nowUtc = Platform(context).m_pClock->UnixTimeNow();
    const WString* unread = nullptr;
    ErrorCode unreadErr = kErrorSuccess;
    for (const WString& path : paths) {
      if (path.empty()) continue;  // no alias applies: nothing of this computer is read
      bool found = false;
      const ErrorCode err = SearchEngineInitLog(path, texts, nowUtc, &found);
      if (found) {
        *outcome = true;
        return kErrorSuccess;
      }
      if (err != kErrorSuccess && err != kErrorFileNotFound && !unread) {
        unread = &path;
        unreadErr = err;
      }
    }
    return JudgeLogRead(context, unread ? *unread : WString(), unreadErr, false, outcome);
  }
};

// exist_v5ez2007_event_log source=NAME,text=TEXT,...: a line with every text
// in the log NAME.log that the antivirus pre-scan exported (live), or that
// the collector copied to Kca\Driver\Log beside the report. The lines are
// not tested for time: the export holds only the last five days.
class CKeyword_exist_v5ez2007_log final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    WString source;
    WStringArray texts;
    const ErrorCode err = ParseLine(strings[0], &source, &texts);
    if (err != kErrorSuccess) return err;
    // Without the scan's own folder (a verify run, or a folder that could not
    // be made) there is no export: a bare "\\NAME.log" would be read from
    // the root of a drive that anyone may write.
    const WString& folder = context->m_pEnv->m_strScanTempFolder;
    if (folder.empty()) {
      *outcome = false;
      return kErrorSuccess;
    }
    return Holds(context, folder + u"\\" + source + u".log", texts, outcome);
  }

  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const IReportSystemView* report = Report(context);
    if (!report) return kErrorNotSupported;
    WString source;
    WStringArray texts;
    const ErrorCode err = ParseLine(strings[0], &source, &texts);
    if (err != kErrorSuccess) return err;
    return Holds(context, report->GetReportFolder() + u"\\Kca\\Driver\\Log\\" + source + u".log", texts, outcome);
  }

 private:
  // The pieces are split at every "," and taken as written.
  static ErrorCode ParseLine(const WString& params, WString* source, WStringArray* texts) {
    WStringArray pieces;
    SplitText(params, u',', &pieces);
    return ParseLogSourceParams(pieces, source, texts);
  }
  // An export that is not there holds nothing; one that is there and
  // cannot be read whole decides nothing.
  static ErrorCode Holds(CTroubleContext* context, const WString& path, const WStringArray& texts,
                         CheckOutcome* outcome) {
    std::int32_t index = -1;
    const ErrorCode err = FindLineWithKeywords(path, texts, kMatchAll, 0, 0, &index);
    return JudgeLogRead(context, path, err, index >= 0, outcome);
  }
};

constexpr KeywordDecl kProductLogKeywords[] = {
    {u"exist_qrntrace_log", true, CheckForms::kBoth, true, "MULTI_SZ: log path, text, ...",
     &Make<CTimedLogSearch, &SearchTraceLog>, nullptr, nullptr, OperatorCheck::kFirst, false, 2},
    {u"exist_qrntrace_log_twoline", true, CheckForms::kReport, true, "MULTI_SZ: log path, text, ...",
     &Make<CKeyword_exist_qrntrace_log_twoline>},
    {u"exist_freshlane_log", true, CheckForms::kBoth, true, "MULTI_SZ: log path, text, ...",
     &Make<CTimedLogSearch, &SearchUpdateLog>, nullptr, nullptr, OperatorCheck::kFirst, false, 2},
    {u"exist_z5engine_log", true, CheckForms::kBoth, true, "MULTI_SZ: text, ...", &Make<CKeyword_exist_z5engine_log>},
    {u"exist_v5ez2007_event_log", true, CheckForms::kBoth, true, "source=NAME,text=TEXT[,text=TEXT...]",
     &Make<CKeyword_exist_v5ez2007_log>},
};

}  // namespace

std::span<const KeywordDecl> ProductLogKeywords() { return kProductLogKeywords; }

}  // namespace solvix
