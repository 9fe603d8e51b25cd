// solvix-cli report show / report query: what the reader made of a report,
// and one question of a report as a check asks it. The command line parses
// the options (cli/report_commands.cpp); what they run is here, so that
// tests reach it in process.
//
// report show --json writes one object (keys in this order):
//   "report":   the path given
//   "header":   {"time": "yyyy-mm-dd hh:mm:ss" or null, "codePage": n,
//                "datePicture": {"pattern", "am", "pm"}, "browser": text,
//                "folders": {"windows", "system", "programFiles",
//                            "commonFiles", "appData"}}
//   "ended":    {"clean": bool, "oddByte": bool, "lastLineOpen": bool,
//                "cutInSection": bool, "truncation": text or null}
//   "sections": [{"name", "present": bool, "whole": bool, "lines": n
//                 (data lines), "rows": {table: n} (the rows each table
//                 holds), "skipped": n (data lines kept nowhere),
//                 "skippedLines": [{"line": n, "text"}] (the first five)}], one for each
//               section in the reader's order, then "Events" (the files
//               beside the report: "present" when they gave an event)
//   "unknown":  {"count": n, "lines": n, "sections": [{"line": n, "label",
//                "knownLabel": settings key or null, "lines": n}]}
//   "section":  only with --section: {"name", "tables": [{"name",
//                "rows": [{"key", "fields": {name: text, ...}}]}]}, a row a
//               line (the tables: files; keys, values; documents;
//               processes, modules, loaded; folders; certificates;
//               providers; services, image paths; programs; items; events)
// Field names are the column labels' settings keys without "IDS_COL_",
// lower-cased ("name", "sign_verify"), "col<N>" for an unknown column.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/scan_run.h"
#include "report/qrn_rpt_info.h"
#include "text/text.h"

namespace solvix::cli {

// A report opened for a look inside it: the reader with the labels of the
// data folder's settings (read through its bundle, as a scan reads them) and
// a work folder of its own for the report's documents, removed with it.
class CLookedReport {
 public:
  explicit CLookedReport(const RunSetup& setup);
  ~CLookedReport();
  CLookedReport(const CLookedReport&) = delete;
  CLookedReport& operator=(const CLookedReport&) = delete;

  // Reads the report. False after *message says why, as a scan says it (a
  // missing file, no report, a report beyond its bounds, ...).
  bool Open(const WString& path, std::string* message);
  const CQrnRptInfo& Reader() const { return *m_pReader; }

 private:
  WString m_strWorkFolder;
  ErrorCode m_nWorkFolderError;
  std::unique_ptr<CQrnRptInfo> m_pReader;
};

// What a name given to --section names (the names of kReportSectionNames
// and "Events", without case); nullopt for another.
std::optional<std::size_t> ShownSectionByName(std::string_view name);
// The names, quoted and separated by commas, for a message.
std::string ShownSectionNames();

// The look inside a report that `info` has read from `path`: text (aligned,
// every report text's control characters shown as \xHH) or JSON (above),
// with the rows of `section` when one is given.
// Handed on in pieces (a section's rows are never all held at once), or
// as one text.
using ReportLookWriter = std::function<void(std::string_view)>;
void WriteReportLook(const CQrnRptInfo& info, const WString& path, std::optional<std::size_t> section, bool json,
                     const ReportLookWriter& write);
std::string ShowReport(const CQrnRptInfo& info, const WString& path, std::optional<std::size_t> section, bool json);

// One question of a report, asked through the views the checks use.
struct QueryAnswer {
  int nExitCode = 0;  // 0 answered, 2 usage, 3 the report cannot tell
  std::string strOut;
  std::string strError;     // for stderr, one line; empty when none
  bool bListKinds = false;  // QueryKinds goes to stderr after it
};
// `args` is KIND followed by its keys. What makes the question one that
// cannot be asked (an unknown kind, too few or too many keys), or nullopt.
std::optional<QueryAnswer> QueryUsageProblem(const std::vector<std::string>& args);
QueryAnswer AnswerQuery(const IReportViews& views, const std::vector<std::string>& args);
// The kinds and their keys, one a line, for help and for an unknown kind.
std::string QueryKinds();

}  // namespace solvix::cli
