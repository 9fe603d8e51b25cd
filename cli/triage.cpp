#include "cli/triage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/scan_output.h"
#include "cli/status_line.h"
#include "platform/folder.h"

namespace solvix::cli {

namespace {

// What one report gave.
struct ReportResult {
  std::vector<ResultRow> arrRows;
  bool bProductMissing = false;
  bool bUnsignedRules = false;
  std::optional<std::string> strError;  // why the report gave no verdict
  bool bCancelled = false;
  std::vector<UnjudgedTrouble> arrUnjudged;
  WString strTruncation;  // how the report ended early: its rows are no whole verdict
  // With a baseline folder: the comparison, or why there is none (no
  // earlier result there; one that cannot be used, which fails the report).
  std::optional<BaselineComparison> baseline;
  std::optional<std::string> strNoBaseline;
  std::optional<std::string> strBaselineError;

  // The rows count as the report's verdict.
  bool IsVerdict() const { return !strError && strTruncation.empty(); }

  // Counts rows, so an id listed twice counts twice here, unlike in the summary's Count.
  std::size_t Troubles() const {
    return static_cast<std::size_t>(
        std::count_if(arrRows.begin(), arrRows.end(), [](const ResultRow& row) { return !IsPlaceholder(row); }));
  }
};

// The file name of a report as given: paths from the command line may use
// either separator.
WString GivenFileName(const WString& path) {
  const std::size_t cut = path.find_last_of(u"\\/");
  return cut == WString::npos ? path : path.substr(cut + 1);
}

// The earlier result of a report that gave its rows, by the same engine set.
void CompareReport(CRunEngine& engine, const WString& folder, const WString& given, const RunHooks& hooks,
                   ReportResult* result) {
  const std::optional<WString> counterpart = FindCounterpart(folder, given);
  if (!counterpart) {
    const WString name = GivenFileName(given);
    result->strNoBaseline = "no earlier result " + ToUtf8(name) + " or " + ToUtf8(name.substr(0, name.rfind(u'.'))) +
                            ".json in " + ShownPath(folder) + ": compared with nothing";
    return;
  }
  std::string message;
  const std::optional<EarlierResult> earlier = ReadEarlierResult(FullPathOf(*counterpart), engine, hooks, &message);
  if (!earlier) {
    if (hooks.cancelRequested && hooks.cancelRequested()) {
      result->bCancelled = true;
      return;
    }
    result->strBaselineError = std::move(message);
    return;
  }
  result->baseline = CompareWithEarlier(result->arrRows, result->arrUnjudged, *earlier);
}

ReportResult ScanReport(CRunEngine& engine, const WString& given, const RunHooks& hooks, const WString& baselineFolder) {
  ReportResult result;
  const WString path = FullPathOf(given);
  if (std::optional<std::string> problem = ReportPathProblem(path)) {
    result.strError = std::move(problem);
    return result;
  }
  RunOutcome outcome = engine.Run(path, hooks);
  if (!outcome.bStarted) {
    result.strError = "the scan job cannot be started";
    return result;
  }
  if (!outcome.bCompleted) {
    result.bCancelled = true;
    return result;
  }
  result.arrRows = std::move(outcome.arrRows);
  result.bProductMissing = outcome.bProductMissing;
  result.arrUnjudged = std::move(outcome.arrUnjudged);
  result.strTruncation = std::move(outcome.strTruncation);
  result.bUnsignedRules = outcome.bUnsignedRules;
  // Whatever the rows say, a file the run could not use makes them no verdict.
  for (const UnusableFileNote& note : outcome.arrUnusable) {
    std::string text = result.strError ? *result.strError + "\n" : std::string();
    result.strError = text + DescribeUnusableFile(note);
  }
  if (!baselineFolder.empty() && !result.strError) CompareReport(engine, baselineFolder, given, hooks, &result);
  return result;
}

// "m:ss" (or "h:mm:ss").
std::string ClockText(double seconds) {
  // Rounding comes before the split into units, so 59.6 seconds gives "1:00" and not "0:60"; 3725
  // gives "1:02:05".
  const long total = std::lround(std::max(0.0, seconds));
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  }
  return text;
}

// The JSON Lines record of one report. Workers make it before they hand the
// report over: building and dumping it is most of a record's cost, and the
// lock the workers share is then held only to put records in order.
std::string RecordLine(const WString& report, const ReportResult& result) {
  Json record{{"report", ToUtf8(report)},
              {"rows", RowsJson(result.arrRows)},
              {"notJudged", UnjudgedJson(result.arrUnjudged)},
              {"truncated", result.strTruncation.empty() ? Json() : Json(ToUtf8(result.strTruncation))},
              {"productMissing", result.bProductMissing},
              {"error", result.strError ? Json(*result.strError) : Json()}};
  if (result.baseline) {
    record["baseline"] = BaselineJson(*result.baseline);
  } else if (result.strBaselineError) {
    record["baseline"] = Json{{"source", Json()}, {"error", *result.strBaselineError}};
  } else if (result.strNoBaseline) {
    record["baseline"] = Json{{"source", Json()}, {"missing", *result.strNoBaseline}};
  }
  if (result.bUnsignedRules) record["unsignedRules"] = true;
  return record.dump() + "\n";
}

struct TroubleCount {
  WString strDescription;
  std::size_t nReports = 0;
};

// What the workers share: the next report to take, the records that wait
// for an earlier one, the counts and the progress line. Every member is
// guarded by m_cs.
class CTriage {
 public:
  CTriage(const TriageOptions& options, const TriageIo& io, std::size_t jobs)
      : m_options(options),
        m_io(io),
        m_nWindow(4 * jobs),
        m_status(options.bQuiet, options.bVerbose, options.nTerminalColumns),
        m_start(std::chrono::steady_clock::now()) {}

  // The index of the next report to scan; nullopt once none is left or the
  // triage stops. Records are written in order, so a worker runs at most a
  // few reports ahead of the first one not yet written: records waiting
  // for an earlier report are all that is kept.
  std::optional<std::size_t> Take() {
    std::unique_lock<std::mutex> lock(m_cs);
    // With 3 workers the window is 12: while report 0 is unwritten, indices up to 11 can be taken
    // and the next Take waits. The summary writes no records, so m_nWritten stays 0 and the window
    // must not apply, or the workers would wait forever.
    m_cvWritten.wait(lock, [this] {
      return m_bStopped || m_options.bSummary || m_nNext < m_nWritten + m_nWindow;
    });
    if (m_bStopped || m_nNext >= m_options.arrReports.size()) return std::nullopt;
    if (m_io.cancelRequested && m_io.cancelRequested()) {
      Stop();
      return std::nullopt;
    }
    return m_nNext++;
  }

  // A report scanned, with its record (empty with the summary or when the
  // report was cancelled).
  void Done(std::size_t index, const ReportResult& result, std::string record) {
    std::lock_guard<std::mutex> lock(m_cs);
    if (result.bCancelled) {
      Stop();
      return;
    }
    ++m_nDone;
    // The rows of a failed or truncated report are no verdict: they count nowhere.
    const std::size_t troubles = result.IsVerdict() ? result.Troubles() : 0;
    m_nTroubles += troubles;
    if (!result.IsVerdict() || result.strBaselineError) ++m_nFailed;
    if (troubles > 0) ++m_nWithTroubles;
    if (result.baseline && !result.baseline->arrNew.empty()) ++m_nWithNew;
    // Every report of a call runs the same rules, checked or not.
    if (result.bUnsignedRules) m_bUnsignedRules = true;
    if (m_status.GetMode() == CStatusLine::Mode::kLines) m_status.Show(FinishedLine(index, result, troubles));
    if (m_options.bSummary) {
      if (result.IsVerdict()) Count(result);
    } else {
      m_pending.emplace(index, std::move(record));
      WriteReady();
    }
    if (m_status.GetMode() == CStatusLine::Mode::kRewrite) m_status.Show(ProgressText());
  }

  // After the workers: the summary, and the exit status.
  int Close() {
    std::lock_guard<std::mutex> lock(m_cs);
    m_status.Finish();
    if (m_bStopped) {
      PrintError("cancelled");
      return kExitFailure;
    }
    if (m_options.bSummary) WriteSummary();
    if (m_nFailed > 0) return kExitFailure;
    if (m_options.bFailOnNew) return m_nWithNew > 0 ? kExitFound : kExitOk;
    return m_nWithTroubles > 0 ? kExitFound : kExitOk;
  }

 private:
  // Called with m_cs held. Waiting workers wake, see the flag and get no further index.
  void Stop() {
    m_bStopped = true;
    m_cvWritten.notify_all();
  }

  void Write(const std::string& text) {
    // The progress line steps aside for what goes to stdout (the same
    // terminal, often) and comes back after it.
    m_status.Finish();
    m_io.write(text);
  }

  // Writes the records that wait for no earlier report, in order.
  void WriteReady() {
    bool wrote = false;
    for (auto it = m_pending.begin(); it != m_pending.end() && it->first == m_nWritten; it = m_pending.erase(it)) {
      Write(it->second);
      ++m_nWritten;
      wrote = true;
    }
    if (wrote) m_cvWritten.notify_all();
  }

  void Count(const ReportResult& result) {
    std::set<WString> seen;  // a trouble counts once in a report
    for (const ResultRow& row : result.arrRows) {
      if (IsPlaceholder(row) || !seen.insert(row.m_strId).second) continue;
      TroubleCount& count = m_counts[row.m_strId];
      if (count.nReports++ == 0) count.strDescription = row.m_strDescription;
    }
    seen.clear();
    for (const UnjudgedTrouble& trouble : result.arrUnjudged) {
      if (!seen.insert(trouble.m_strId).second) continue;
      TroubleCount& count = m_unjudgedCounts[trouble.m_strId];
      if (count.nReports++ == 0) count.strDescription = trouble.m_strDescription;
    }
  }

  // The counts by the number of reports, most first.
  static std::vector<std::pair<WString, TroubleCount>> ByReports(const std::map<WString, TroubleCount>& counts) {
    std::vector<std::pair<WString, TroubleCount>> troubles(counts.begin(), counts.end());
    std::stable_sort(troubles.begin(), troubles.end(),
                     [](const auto& a, const auto& b) { return a.second.nReports > b.second.nReports; });
    return troubles;
  }

  void WriteSummary() {
    const std::vector<std::pair<WString, TroubleCount>> troubles = ByReports(m_counts);
    const std::vector<std::pair<WString, TroubleCount>> unjudged = ByReports(m_unjudgedCounts);
    if (m_options.bJson) {
      const auto listOf = [](const std::vector<std::pair<WString, TroubleCount>>& counts) {
        Json list = Json::array();
        for (const auto& [id, count] : counts) {
          list.push_back(
              {{"id", ToUtf8(id)}, {"description", ToUtf8(count.strDescription)}, {"reports", count.nReports}});
        }
        return list;
      };
      Json summary{{"troubles", listOf(troubles)},
                   {"notJudged", listOf(unjudged)},
                   {"scanned", m_nDone},
                   {"withTroubles", m_nWithTroubles},
                   {"failed", m_nFailed}};
      if (m_bUnsignedRules) summary["unsignedRules"] = true;
      Write(summary.dump() + "\n");
      return;
    }
    std::size_t width = 2;
    for (const auto& [id, count] : troubles) width = std::max(width, ShowControls(id).size());
    for (const auto& [id, count] : unjudged) width = std::max(width, ShowControls(id).size());
    auto line = [width](const std::string& reports, WStringView rawId, WStringView description) {
      const WString id = ShowControls(rawId);
      return std::string(std::max<std::size_t>(7, reports.size()) - reports.size(), ' ') + reports + "  " +
             ToUtf8(id) + std::string(width - id.size() + 2, ' ') + ToUtf8(ShowControls(description)) + "\n";
    };
    std::string table = line("Reports", u"Id", u"Description");
    for (const auto& [id, count] : troubles) table += line(std::to_string(count.nReports), id, count.strDescription);
    if (!unjudged.empty()) {
      table += "Not judged (a check line could not run):\n";
      for (const auto& [id, count] : unjudged) table += line(std::to_string(count.nReports), id, count.strDescription);
    }
    table += std::to_string(m_nDone) + " reports scanned, " + std::to_string(m_nWithTroubles) + " with troubles, " +
             std::to_string(m_nFailed) + " failed\n";
    Write(table);
  }

  WString FinishedLine(std::size_t index, const ReportResult& result, std::size_t troubles) const {
    // An error names the file itself.
    std::string text = std::to_string(m_nDone) + "/" + std::to_string(m_options.arrReports.size()) + " ";
    if (result.strError) {
      text += *result.strError;
    } else if (!result.strTruncation.empty()) {
      text += DescribeTruncation(m_options.arrReports[index], result.strTruncation);
    } else {
      text += ToUtf8(m_options.arrReports[index]) + ": ";
      text += troubles == 0 ? "no troubles" : std::to_string(troubles) + (troubles == 1 ? " trouble" : " troubles");
    }
    return FromUtf8(text);
  }

  WString ProgressText() const {
    const std::size_t total = m_options.arrReports.size();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    // Extrapolates from the average so far: 10 of 40 reports in 20 seconds give 2 seconds each, so
    // 30 remaining show as "1:00".
    const double left = elapsed / static_cast<double>(m_nDone) * static_cast<double>(total - m_nDone);
    return FromUtf8(std::to_string(m_nDone) + "/" + std::to_string(total) + " reports, " +
                    std::to_string(m_nTroubles) + " troubles found, " + ClockText(left) + " left");
  }

  const TriageOptions& m_options;
  const TriageIo& m_io;
  const std::size_t m_nWindow;
  std::mutex m_cs;
  std::condition_variable m_cvWritten;
  CStatusLine m_status;
  const std::chrono::steady_clock::time_point m_start;
  bool m_bStopped = false;
  std::size_t m_nNext = 0;
  std::size_t m_nWritten = 0;
  std::size_t m_nDone = 0;
  std::size_t m_nFailed = 0;
  std::size_t m_nWithTroubles = 0;
  std::size_t m_nWithNew = 0;
  std::size_t m_nTroubles = 0;
  std::map<std::size_t, std::string> m_pending;  // records waiting for an earlier one
  std::map<WString, TroubleCount> m_counts;
  std::map<WString, TroubleCount> m_unjudgedCounts;
  bool m_bUnsignedRules = false;
};

}  // namespace

std::optional<WString> FindCounterpart(const WString& folder, const WString& report) {
  const WString name = GivenFileName(report);
  const WString base = TrimRightChars(folder, u"\\/") + u"\\";
  FileStatus status;
  for (const WString& candidate : {base + name, base + name.substr(0, name.rfind(u'.')) + u".json"}) {
    if (GetFileStatus(candidate, &status) == kErrorSuccess) return candidate;
  }
  return std::nullopt;
}

int RunTriage(const RunSetup& given, const TriageOptions& options, const TriageIo& io) {
  // Every report walks the same rules: they are read, deciphered and split
  // once, here, not once a report.
  RunSetup setup = given;
  if (!setup.pPreparedRules) setup.pPreparedRules = CPreparedRules::Prepare(setup.bundle, setup.key);
  const unsigned jobs = options.nJobs > 0 ? options.nJobs : std::max(1u, std::thread::hardware_concurrency());
  const std::size_t workers = std::max<std::size_t>(1, std::min<std::size_t>(jobs, options.arrReports.size()));
  std::vector<std::unique_ptr<CRunEngine>> engines;
  for (std::size_t i = 0; i < workers; ++i) {
    engines.push_back(std::make_unique<CRunEngine>(setup, RunKind::kReport, static_cast<int>(i)));
    if (engines.back()->Ready() != kErrorSuccess) {
      PrintError(engines.back()->DescribeNotReady());
      return kExitUsage;
    }
  }
  CTriage triage(options, io, workers);
  RunHooks hooks;
  hooks.cancelRequested = io.cancelRequested;
  hooks.bOnCallingThread = true;
  std::vector<std::thread> threads;
  for (const std::unique_ptr<CRunEngine>& engine : engines) {
    threads.emplace_back([&triage, &hooks, &options, engine = engine.get()] {
      while (const std::optional<std::size_t> index = triage.Take()) {
        const WString& report = options.arrReports[*index];
        const ReportResult result = ScanReport(*engine, report, hooks, options.strBaselineFolder);
        const bool recorded = !options.bSummary && !result.bCancelled;
        triage.Done(*index, result, recorded ? RecordLine(report, result) : std::string());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  return triage.Close();
}

}  // namespace solvix::cli
