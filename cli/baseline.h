// scan --baseline: what changed since an earlier result of the same
// computer. The earlier result is an earlier report, scanned by the same
// engine set with the same data folder, or the saved --json output of an
// earlier scan (told apart by what the file holds). The comparison goes by
// trouble id; a trouble listed more than once counts once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result_list.h"
#include "text/text.h"

namespace solvix::cli {

class CRunEngine;
struct RunHooks;

enum class EarlierKind { kReport, kSavedScan };

// A trouble the earlier scan could not judge, with why in words.
struct EarlierUnjudged {
  WString strId;
  WString strDescription;
  WString strReason;
};

// What the earlier scan listed.
struct EarlierResult {
  WString strSource;  // the file, as the user named it (absolute)
  EarlierKind eKind = EarlierKind::kReport;
  std::vector<ResultRow> arrRows;
  std::vector<EarlierUnjudged> arrUnjudged;
  WString strTruncation;  // how the earlier report ended early; empty when it did not
};

// A trouble's state in one scan.
enum class TroubleState { kNotListed, kFound, kNotJudged };

struct BaselineEntry {
  WString strId;
  WString strDescription;  // the current scan's where it lists the trouble, else the earlier one's
  TroubleState eBefore = TroubleState::kNotListed;
  TroubleState eNow = TroubleState::kNotListed;
  WString strReason;  // for a trouble not judged: why (the current scan's where it could not judge it)
  std::optional<std::size_t> nRow;  // the current scan's first row of the trouble, where it lists one
  friend bool operator==(const BaselineEntry&, const BaselineEntry&) = default;
};

// Found now and not before; found before and not listed now; found in both;
// not judged in either scan (and not found in it): whatever the other scan
// says, nothing can be said of a change, so such a trouble is never new
// and never fixed. New and unchanged follow the current rows' order, fixed
// the earlier rows', not judged the current scan's then the earlier one's.
struct BaselineComparison {
  WString strSource;
  EarlierKind eKind = EarlierKind::kReport;
  WString strEarlierTruncation;
  std::vector<BaselineEntry> arrNew;
  std::vector<BaselineEntry> arrFixed;
  std::vector<BaselineEntry> arrUnchanged;
  std::vector<BaselineEntry> arrNotJudged;
};

// "found", "not found", "not judged".
inline const char* TroubleStateName(TroubleState state) {
  switch (state) {
    case TroubleState::kFound: return "found";
    case TroubleState::kNotJudged: return "not judged";
    case TroubleState::kNotListed: break;
  }
  return "not found";
}

BaselineComparison CompareWithEarlier(const std::vector<ResultRow>& rows, const std::vector<UnjudgedTrouble>& unjudged,
                                      const EarlierResult& earlier);

// The most a saved scan result may hold: a scan of every bundled trouble
// with its details is a few hundred kilobytes.
inline constexpr std::uint64_t kMaxSavedScanBytes = 16ull << 20;
// Objects and arrays inside each other: a scan result nests four deep.
inline constexpr int kMaxSavedScanDepth = 32;

// Whether `bytes` (the start of a file will do) hold JSON rather than a
// report: after a byte order mark and white space, a "{" or a "[".
bool LooksLikeJson(std::string_view bytes);

// The --json output of a scan (or a triage's record of one report), in
// UTF-8 or UTF-16 with its mark, into *earlier's rows and not-judged
// troubles. On failure *message says what is wrong with it, for the user.
bool ParseSavedScan(std::string_view bytes, EarlierResult* earlier, std::string* message);

// The earlier result in the file `path` (absolute): a saved scan result is
// read (at most kMaxSavedScanBytes), a report is scanned by `engine` (a
// report scan's set, idle). nullopt, with *message naming the file, when it
// is neither, cannot be read, or its scan gave no verdict.
std::optional<EarlierResult> ReadEarlierResult(const WString& path, CRunEngine& engine, const RunHooks& hooks,
                                               std::string* message);

}  // namespace solvix::cli
