// Every product-log keyword. Live forms read the logs where the rules say
// they are, with the machine's clock as "now". Report forms read the copies
// the collector put among the report's files: a path of the reported
// computer goes through the report's path aliases, and "now" is the time the
// report was made (local time of the reported computer). A log that does
// not open is never an error: the line is simply not found.
#include "checks/productlogs/product_log_checks.h"

#include "checks/common/check_base.h"
#include "checks/common/find_line.h"
#include "checks/productlogs/log_search.h"
#include "engine/param_mgr.h"
#include "platform/file_system.h"

namespace solvix {

namespace {

using TimedSearch = std::int32_t (*)(WStringView, const WStringArray&, std::int32_t, std::uint32_t, std::uint32_t);

std::uint32_t ReportNow(const IReportSystemView& report) { return LocalTimeToUnixSeconds(report.GetReportTime()); }

// A path of the reported computer among the report's files; empty when no
// alias applies, and an empty path opens nothing.
WString ReportPath(const CTroubleContext* context, const IReportSystemView& report, const WString& path) {
  WString translated;
  report.TranslatePath(ExpandParam(context, path), &translated);
  return translated;
}

// The log path (expanded) and the texts (as written) of a MULTI_SZ line.
struct LogLine {
  WString path;
  WStringArray texts;
};

ErrorCode ParseLogLine(const CTroubleContext* context, const WString& params, LogLine* line) {
  WStringArray strings;
  const ErrorCode err = ParseParams(context, kShapeMultiSz, params, &strings);
  if (err != kErrorSuccess) return err;
  if (!strings.empty()) {
    line->path = strings[0];
    line->texts.assign(strings.begin() + 1, strings.end());
  }
  return kErrorSuccess;
}

// A report form's log line: the log among the report's files, the texts,
// and the report's time as "now". 50 without a report.
struct ReportLogLine {
  WString path;
  WStringArray texts;
  std::uint32_t now = 0;
};

ErrorCode ParseReportLogLine(const CTroubleContext* context, const WString& params, ReportLogLine* line) {
  const IReportSystemView* report = Report(context);
  if (!report) return kErrorNotSupported;
  LogLine parsed;
  const ErrorCode err = ParseLogLine(context, params, &parsed);
  if (err != kErrorSuccess) return err;
  line->path = ReportPath(context, *report, parsed.path);
  line->texts = std::move(parsed.texts);
  line->now = ReportNow(*report);
  return kErrorSuccess;
}

// exist_qrntrace_log and exist_freshlane_log: a stamped line of the last
// five days that holds every text. The live form wants the path and at
// least one text; the report form finds nothing without a text.
class CTimedLogSearch final : public CKeyword_Base {
 public:
  CTimedLogSearch(const KeywordDecl& decl, TimedSearch search) : CKeyword_Base(decl), m_pfnSearch(search) {}

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WString& params, CheckOutcome* outcome) override {
    LogLine line;
    const ErrorCode err = ParseLogLine(context, params, &line);
    if (err != kErrorSuccess) return err;
    if (line.texts.empty()) return kErrorBadFormat;
    const std::uint32_t now = Platform(context).m_pClock->UnixTimeNow();
    *outcome = m_pfnSearch(ExpandParam(context, line.path), line.texts, kMatchAll, now, kLogWindowSeconds) >= 0;
    return kErrorSuccess;
  }

  ErrorCode DoCheckReport(CTroubleContext* context, const WString& params, CheckOutcome* outcome) override {
    ReportLogLine line;
    const ErrorCode err = ParseReportLogLine(context, params, &line);
    if (err != kErrorSuccess) return err;
    *outcome = m_pfnSearch(line.path, line.texts, kMatchAll, line.now, kLogWindowSeconds) >= 0;
    return kErrorSuccess;
  }

 private:
  TimedSearch m_pfnSearch;
};

// A stamped trace line and the line after it that together hold every text
// (a message the product wrapped onto a second line). Report only.
class CKeyword_exist_qrntrace_log_twoline final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckReport(CTroubleContext* context, const WString& params, CheckOutcome* outcome) override {
    ReportLogLine line;
    const ErrorCode err = ParseReportLogLine(context, params, &line);
    if (err != kErrorSuccess) return err;
    *outcome = SearchTraceLogTwoLine(line.path, line.texts, line.now, kLogWindowSeconds) == 1;
    return kErrorSuccess;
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
  ErrorCode DoCheckSystem(CTroubleContext* context, const WString& params, CheckOutcome* outcome) override {
    WStringArray texts;
    const ErrorCode err = ParseParams(context, kShapeMultiSz, params, &texts);
    if (err != kErrorSuccess) return err;
    WStringArray paths;
    for (const WStringView name : kEngineLogNames) paths.push_back(ExpandParam(context, u"%temp%") + WString(name));
    for (const WStringView name : kEngineLogNames) {
      paths.push_back(ExpandParam(context, u"%windir%") + u"\\temp" + WString(name));
    }
    *outcome = SearchAny(context, paths, texts);
    return kErrorSuccess;
  }

  // The collector copies the user's temporary folder to "Temp" beside the
  // report. The Windows temporary folder is a path of the reported computer
  // and is read through the report's aliases, never on this computer.
  ErrorCode DoCheckReport(CTroubleContext* context, const WString& params, CheckOutcome* outcome) override {
    const IReportSystemView* report = Report(context);
    if (!report) return kErrorNotSupported;
    WStringArray texts;
    const ErrorCode err = ParseParams(context, kShapeMultiSz, params, &texts);
    if (err != kErrorSuccess) return err;
    WStringArray paths;
    for (const WStringView name : kEngineLogNames) paths.push_back(report->GetReportFolder() + u"\\Temp" + WString(name));
    for (const WStringView name : kEngineLogNames) {
      paths.push_back(ReportPath(context, *report, u"%windir%\\temp" + WString(name)));
    }
    *outcome = SearchAny(context, paths, texts);
    return kErrorSuccess;
  }

 private:
  static bool SearchAny(const CTroubleContext* context, const WStringArray& paths, const WStringArray& texts) {
    const std::uint32_t nowUtc = Platform(context).m_pClock->UnixTimeNow();
    for (const WString& path : paths) {
      if (!path.empty() && SearchEngineInitLog(path, texts, nowUtc)) return true;
    }
    return false;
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
  ErrorCode DoCheckSystem(CTroubleContext* context, const WString& params, CheckOutcome* outcome) override {
    WString source;
    WStringArray texts;
    const ErrorCode err = ParseLine(params, &source, &texts);
    if (err != kErrorSuccess) return err;
    // Without the scan's own folder (a verify run, or a folder that could not
    // be made) there is no export: a bare "\\NAME.log" would be read from
    // the root of a drive that anyone may write.
    const WString& folder = context->m_pEnv->m_strScanTempFolder;
    *outcome = !folder.empty() && Holds(*Platform(context).m_pFiles, folder + u"\\" + source + u".log", texts);
    return kErrorSuccess;
  }

  ErrorCode DoCheckReport(CTroubleContext* context, const WString& params, CheckOutcome* outcome) override {
    const IReportSystemView* report = Report(context);
    if (!report) return kErrorNotSupported;
    WString source;
    WStringArray texts;
    const ErrorCode err = ParseLine(params, &source, &texts);
    if (err != kErrorSuccess) return err;
    *outcome = Holds(*Platform(context).m_pFiles,
                     report->GetReportFolder() + u"\\Kca\\Driver\\Log\\" + source + u".log", texts);
    return kErrorSuccess;
  }

 private:
  // The pieces are split at every "," and taken as written.
  static ErrorCode ParseLine(const WString& params, WString* source, WStringArray* texts) {
    WStringArray pieces;
    SplitText(params, u',', &pieces);
    return ParseLogSourceParams(pieces, source, texts);
  }
  static bool Holds(IFileSystem& files, const WString& path, const WStringArray& texts) {
    FileStatus status;
    return files.GetStatus(path, &status) == kErrorSuccess &&
           FindLineWithKeywords(path, texts, kMatchAll, 0, 0) >= 0;
  }
};

constexpr KeywordDecl kProductLogKeywords[] = {
    {u"exist_qrntrace_log", true, CheckForms::kBoth, true, "MULTI_SZ: log path, text, ...",
     &Make<CTimedLogSearch, &SearchTraceLog>},
    {u"exist_qrntrace_log_twoline", true, CheckForms::kReport, true, "MULTI_SZ: log path, text, ...",
     &Make<CKeyword_exist_qrntrace_log_twoline>},
    {u"exist_freshlane_log", true, CheckForms::kBoth, true, "MULTI_SZ: log path, text, ...",
     &Make<CTimedLogSearch, &SearchUpdateLog>},
    {u"exist_z5engine_log", true, CheckForms::kBoth, true, "MULTI_SZ: text, ...", &Make<CKeyword_exist_z5engine_log>},
    {u"exist_v5ez2007_event_log", true, CheckForms::kBoth, true, "source=NAME,text=TEXT[,text=TEXT...]",
     &Make<CKeyword_exist_v5ez2007_log>},
};

}  // namespace

std::span<const KeywordDecl> ProductLogKeywords() { return kProductLogKeywords; }

}  // namespace solvix
