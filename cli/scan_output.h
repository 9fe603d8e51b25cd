// What a run prints: its rows as a table or JSON, the explanation of every
// trouble, and the message for a file the run could not use.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/baseline.h"
#include "cli/scan_run.h"

namespace solvix::cli {

using Json = nlohmann::ordered_json;

// [{"id", "description", "detail"}...], detail null when the row has none.
Json RowsJson(const std::vector<ResultRow>& rows);
Json ExplainJson(const std::vector<ExplainedTrouble>& troubles);
// [{"id", "description", "file", "line", "keyword", "code", "codeName", "lack", "reason"}...]
Json UnjudgedJson(const std::vector<UnjudgedTrouble>& troubles);
// The troubles not judged, after the table: a count line, then one line each.
std::string UnjudgedText(const std::vector<UnjudgedTrouble>& troubles);
// "<report>: the report is truncated: ...; troubles that read what it lost are not judged"
std::string DescribeTruncation(const WString& reportPath, const WString& how);
std::string ExplainText(const std::vector<ExplainedTrouble>& troubles);

// {"source": {"path", "kind": "report" | "json", "truncated"}, "new", "fixed",
// "unchanged": [{"id", "description"}...], "notJudged": [{"id", "description",
// "before", "now", "reason"}...]}.
Json BaselineJson(const BaselineComparison& comparison);
// After the table: what changed since the earlier result, group by group.
std::string BaselineText(const BaselineComparison& comparison);

// The rows on stdout: a table (the troubles not judged and the explanation
// after it), or with `json` one object {"rows", "notJudged", "truncated",
// "productMissing"[, "baseline"][, "explain"][, "unsignedRules": true]}.
void PrintRows(const RunOutcome& outcome, bool json);

// The message for a file the run could not use.
std::string DescribeUnusableFile(const UnusableFileNote& note);

}  // namespace solvix::cli
