/*
 * Turns an earlier scan of the computer and the current one into lists of what changed between
 * them. ReadEarlierResult looks at how the earlier file begins, then either parses it as saved
 * JSON through ParseSavedScan or has the engine scan it as a report; both paths fill the same
 * EarlierResult. CompareWithEarlier folds each scan into a ScanStates map keyed by trouble id,
 * merges the two sides with EntryOf and puts each id into exactly one list. Failures come back as
 * a message for the user, and ReadEarlierResult then returns nothing of what was read so far.
 */
#include "cli/baseline.h"

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "cli/cli_common.h"
#include "cli/scan_output.h"
#include "cli/scan_run.h"
#include "engine/scan_explain.h"
#include "platform/file.h"
#include "platform/folder.h"

namespace solvix::cli {

namespace {

// Why the current scan could not judge a trouble, as its text output says it.
WString ReasonOf(const UnjudgedTrouble& trouble) {
  return WString(PathFileName(trouble.m_note.m_strFile)) + u": " + DescribeNotJudged(trouble.m_note);
}

// One scan's troubles by id: found wins over not judged, since a row of the
// trouble was listed.
struct ScanStates {
  struct Item {
    TroubleState eState = TroubleState::kNotListed;
    WString strDescription;
    WString strReason;
    // Index into the current scan's rows; stays empty for the earlier scan and for a trouble that
    // was only not judged.
    std::optional<std::size_t> nRow;
  };
  std::map<WString, Item> items;

  TroubleState StateOf(const WString& id) const {
    const auto it = items.find(id);
    return it == items.end() ? TroubleState::kNotListed : it->second.eState;
  }
  void Found(const ResultRow& row, std::optional<std::size_t> index) {
    if (IsPlaceholder(row)) return;
    Item& item = items[row.m_strId];
    // The first row of an id wins: with rows 3 and 7 of the same trouble, nRow stays 3.
    if (item.eState == TroubleState::kFound) return;
    // Replacing the whole item also drops a reason that NotJudged may have stored before, so the
    // result is the same whichever of the two is called first.
    item = Item{TroubleState::kFound, row.m_strDescription, {}, index};
  }
  void NotJudged(const WString& id, const WString& description, const WString& reason) {
    Item& item = items[id];
    // Leaves a found trouble alone, and also keeps the first reason when several are given for one
    // id.
    if (item.eState != TroubleState::kNotListed) return;
    item = Item{TroubleState::kNotJudged, description, reason, std::nullopt};
  }
};

// The current scan's description where it lists the trouble (in the
// language asked for now), else the earlier one's.
BaselineEntry EntryOf(const WString& id, const ScanStates& before, const ScanStates& now) {
  BaselineEntry entry;
  entry.strId = id;
  const auto was = before.items.find(id);
  const auto is = now.items.find(id);
  // The earlier scan's values go in first, so that the block for the current scan can overwrite
  // them. A trouble missing from one scan keeps kNotListed on that side.
  if (was != before.items.end()) {
    entry.eBefore = was->second.eState;
    entry.strDescription = was->second.strDescription;
    entry.strReason = was->second.strReason;
  }
  if (is != now.items.end()) {
    entry.eNow = is->second.eState;
    entry.strDescription = is->second.strDescription;
    entry.nRow = is->second.nRow;
    // A trouble found now but not judged before keeps the earlier reason, which is then the one
    // that explains why it cannot be compared.
    if (is->second.eState == TroubleState::kNotJudged) entry.strReason = is->second.strReason;
  }
  return entry;
}

// Objects and arrays deeper than `limit` inside each other, counted over the
// text outside strings: a parser's tree of such a document would cost far
// more than its bytes.
bool NestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      // The character after a backslash is skipped unseen, so an escaped quote does not end the
      // string and a bracket behind it is still not counted.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      // With a limit of 32 the 32nd open level passes and the 33rd ends the search at once.
      if (++depth > limit) return true;
    } else if (c == '}' || c == ']') {
      // May go below zero on a stray closing bracket; the parser stops at that bracket, so
      // openings after it never build a tree.
      --depth;
    }
  }
  return false;
}

using JsonValue = nlohmann::json;

// Returns false in every case, so that a caller can set the message and leave in one statement.
bool Fail(std::string* message, std::string text) {
  *message = std::move(text);
  return false;
}

// A text field of an entry: "<list>[<n>]: \"<name>\" is not a string".
bool TextField(const JsonValue& entry, const char* list, std::size_t index, const char* name, bool required,
               WString* out, std::string* message) {
  const auto it = entry.find(name);
  // Null counts as missing. An optional field then succeeds with *out untouched, so the caller
  // must pass in a text that already holds the default.
  if (it == entry.end() || it->is_null()) {
    if (!required) return true;
    return Fail(message, std::string(list) + "[" + std::to_string(index) + "] has no \"" + name + "\"");
  }
  if (!it->is_string()) {
    return Fail(message, std::string(list) + "[" + std::to_string(index) + "]: \"" + name + "\" is not a string");
  }
  *out = FromUtf8(it->get_ref<const std::string&>());
  return true;
}

// A missing name and a value that is not an array both give nullptr. The pointer refers into
// `document` and is good only while that lives unchanged.
const JsonValue* ListOf(const JsonValue& document, const char* name) {
  const auto it = document.find(name);
  return it != document.end() && it->is_array() ? &*it : nullptr;
}

}  // namespace

BaselineComparison CompareWithEarlier(const std::vector<ResultRow>& rows, const std::vector<UnjudgedTrouble>& unjudged,
                                      const EarlierResult& earlier) {
  ScanStates now;
  for (std::size_t i = 0; i < rows.size(); ++i) now.Found(rows[i], i);
  for (const UnjudgedTrouble& trouble : unjudged) now.NotJudged(trouble.m_strId, trouble.m_strDescription, ReasonOf(trouble));
  ScanStates before;
  // Earlier rows get no index, since nRow refers to the current scan's rows only.
  for (const ResultRow& row : earlier.arrRows) before.Found(row, std::nullopt);
  for (const EarlierUnjudged& trouble : earlier.arrUnjudged) {
    before.NotJudged(trouble.strId, trouble.strDescription, trouble.strReason);
  }

  BaselineComparison out;
  out.strSource = earlier.strSource;
  out.eKind = earlier.eKind;
  out.strEarlierTruncation = earlier.strTruncation;
  std::set<WString> placed;
  const auto place = [&](const WString& id) {
    // An id can come up in all four loops below; only its first visit places it, which is why the
    // order of the loops sets the order of the lists.
    if (!placed.insert(id).second) return;
    BaselineEntry entry = EntryOf(id, before, now);
    // Must be tested before the found states: a trouble not judged before and found now would
    // otherwise be listed as new, and one found before and not judged now as fixed.
    if (entry.eNow == TroubleState::kNotJudged || entry.eBefore == TroubleState::kNotJudged) {
      out.arrNotJudged.push_back(std::move(entry));
    } else if (entry.eNow == TroubleState::kFound) {
      (entry.eBefore == TroubleState::kFound ? out.arrUnchanged : out.arrNew).push_back(std::move(entry));
    } else {
      // Each placed id is listed in at least one scan, so what is left here was found before and
      // is not listed now.
      out.arrFixed.push_back(std::move(entry));
    }
  };
  for (const ResultRow& row : rows) {
    if (!IsPlaceholder(row)) place(row.m_strId);
  }
  for (const UnjudgedTrouble& trouble : unjudged) place(trouble.m_strId);
  for (const ResultRow& row : earlier.arrRows) {
    if (!IsPlaceholder(row)) place(row.m_strId);
  }
  for (const EarlierUnjudged& trouble : earlier.arrUnjudged) place(trouble.strId);
  return out;
}

bool LooksLikeJson(std::string_view bytes) {
  // UTF-16 with its mark: the text's units are its bytes pairwise.
  std::size_t start = 0;
  std::size_t step = 1;
  std::size_t low = 0;
  // `low` is the offset of the low byte within a unit: 0 for little endian, 1 for big endian.
  // Without a mark the text is read byte by byte.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    start = 3;
  } else if (bytes.substr(0, 2) == "\xFF\xFE") {
    start = 2, step = 2, low = 0;
  } else if (bytes.substr(0, 2) == "\xFE\xFF") {
    start = 2, step = 2, low = 1;
  }
  for (std::size_t i = start; i + step <= bytes.size(); i += step) {
    // A unit with a non-zero high byte is neither ASCII white space nor a bracket, so the text
    // cannot begin as JSON. For example FF FE 20 00 7B 00 skips the space and answers true at the
    // "{".
    if (step == 2 && bytes[i + 1 - low] != '\0') return false;
    const char c = bytes[i + low];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    return c == '{' || c == '[';
  }
  // Empty input, or nothing but white space, is not taken for JSON.
  return false;
}

bool ParseSavedScan(std::string_view bytes, EarlierResult* earlier, std::string* message) {
  WString decoded;
  std::string why;
  if (!DecodePlainText(std::string(bytes), &decoded, &why)) return Fail(message, "not JSON text: " + why);
  // One UTF-8 text without a mark serves the depth check and the parser, whatever the file's
  // encoding. Byte positions in the messages below therefore count in this text, not in the file.
  const std::string text = ToUtf8(decoded);
  if (NestsDeeperThan(text, kMaxSavedScanDepth)) {
    return Fail(message, "nests lists deeper than " + std::to_string(kMaxSavedScanDepth) +
                             " levels: not the --json output of a scan");
  }
  JsonValue document;
  try {
    document = JsonValue::parse(text);
  } catch (const JsonValue::parse_error& e) {
    // The parser reports a position past the last byte when it met the end of input while it still
    // expected more, which tells a cut file from a malformed one.
    if (e.byte > text.size()) return Fail(message, "the JSON ends before its document does (cut short?)");
    return Fail(message, "not valid JSON (a fault by byte " + std::to_string(e.byte) + ")");
  }
  // Comes before the check for the two lists so that a summary is named as such instead of getting
  // the general message.
  if (document.is_object() && document.contains("troubles") && document.contains("scanned")) {
    return Fail(message, "a triage's summary (--summary), not the result of one scan");
  }
  const JsonValue* rows = document.is_object() ? ListOf(document, "rows") : nullptr;
  const JsonValue* notJudged = document.is_object() ? ListOf(document, "notJudged") : nullptr;
  if (!rows || !notJudged) {
    return Fail(message, "a JSON document, but not the --json output of a solvix-cli scan (no \"rows\" and "
                         "\"notJudged\" lists)");
  }
  // Even with both lists present, a result that carries an error is refused: its missing troubles
  // would be compared as if they had been looked for and not found.
  if (const auto error = document.find("error"); error != document.end() && !error->is_null()) {
    return Fail(message, "the earlier scan gave no verdict: " + (error->is_string() ? error->get<std::string>()
                                                                                    : error->dump()));
  }
  // Up to here a failure leaves *earlier as it was; from here on it may leave it partly filled.
  // strSource and eKind are the caller's to set.
  earlier->arrRows.clear();
  earlier->arrUnjudged.clear();
  for (std::size_t i = 0; i < rows->size(); ++i) {
    const JsonValue& entry = (*rows)[i];
    if (!entry.is_object()) return Fail(message, "rows[" + std::to_string(i) + "] is not an object");
    ResultRow row;
    WString detail;
    if (!TextField(entry, "rows", i, "id", true, &row.m_strId, message) ||
        !TextField(entry, "rows", i, "description", true, &row.m_strDescription, message) ||
        !TextField(entry, "rows", i, "detail", false, &detail, message)) {
      return false;
    }
    // Assigned only for a real string, so that a missing or null detail leaves the field as a new
    // row has it rather than set to an empty text.
    if (const auto it = entry.find("detail"); it != entry.end() && it->is_string()) row.m_strDetail = detail;
    earlier->arrRows.push_back(std::move(row));
  }
  for (std::size_t i = 0; i < notJudged->size(); ++i) {
    const JsonValue& entry = (*notJudged)[i];
    if (!entry.is_object()) return Fail(message, "notJudged[" + std::to_string(i) + "] is not an object");
    EarlierUnjudged trouble;
    WString file;
    if (!TextField(entry, "notJudged", i, "id", true, &trouble.strId, message) ||
        !TextField(entry, "notJudged", i, "description", true, &trouble.strDescription, message) ||
        !TextField(entry, "notJudged", i, "file", false, &file, message) ||
        !TextField(entry, "notJudged", i, "reason", false, &trouble.strReason, message)) {
      return false;
    }
    // The rule file is a field of its own there; the reason names it as the
    // text output does.
    if (!file.empty()) trouble.strReason = file + u": " + trouble.strReason;
    earlier->arrUnjudged.push_back(std::move(trouble));
  }
  earlier->strTruncation.clear();
  if (const auto it = document.find("truncated"); it != document.end() && !it->is_null()) {
    if (!it->is_string()) return Fail(message, "\"truncated\" is not a string");
    earlier->strTruncation = FromUtf8(it->get_ref<const std::string&>());
  }
  return true;
}

std::optional<EarlierResult> ReadEarlierResult(const WString& path, CRunEngine& engine, const RunHooks& hooks,
                                               std::string* message) {
  const std::string shown = ShownPath(path);
  FileStatus status;
  if (const ErrorCode error = GetFileStatus(path, &status); error != kErrorSuccess) {
    *message = DescribeFileError(error, path);
    return std::nullopt;
  }
  if (status.IsDirectory()) {
    *message = shown + ": a folder, not an earlier report or saved scan result";
    return std::nullopt;
  }
  // What the file begins with tells a saved result from a report, whatever
  // its name: a result saved from a shell may be named anything.
  std::string head(512, '\0');
  {
    CFile file;
    std::uint32_t got = 0;
    ErrorCode error = file.Open(path, FileAccess::kRead);
    if (error == kErrorSuccess) error = file.Read(head.data(), static_cast<std::uint32_t>(head.size()), &got);
    if (error != kErrorSuccess) {
      *message = DescribeFileError(error, path);
      return std::nullopt;
    }
    // Cuts the buffer to what was read, so that a short file is not judged with padding zeros
    // behind it. An empty file leaves nothing, and goes on to the engine as a report.
    head.resize(got);
  }
  EarlierResult earlier;
  earlier.strSource = path;
  if (LooksLikeJson(head)) {
    earlier.eKind = EarlierKind::kSavedScan;
    std::string bytes;
    // The size limit gets its own message because DescribeFileError would name the general limit
    // for whole files, not the 16 MB that apply here.
    if (const ErrorCode error = ReadWholeFile(path, &bytes, kMaxSavedScanBytes); error != kErrorSuccess) {
      *message = error == kErrorFileTooLarge
                     ? shown + ": larger than " + std::to_string(kMaxSavedScanBytes >> 20) +
                           " MB, more than a saved scan result holds"
                     : DescribeFileError(error, path);
      return std::nullopt;
    }
    std::string why;
    if (!ParseSavedScan(bytes, &earlier, &why)) {
      *message = shown + ": " + why;
      return std::nullopt;
    }
    return earlier;
  }
  earlier.eKind = EarlierKind::kReport;
  RunOutcome outcome = engine.Run(path, hooks);
  if (!outcome.bStarted) {
    *message = "the scan job of " + shown + " cannot be started";
    return std::nullopt;
  }
  if (!outcome.bCompleted) {
    *message = "cancelled";
    return std::nullopt;
  }
  // One unusable file refuses the whole result, even if rows were listed; the notes are joined
  // with "; ".
  if (!outcome.arrUnusable.empty()) {
    std::string text;
    for (const UnusableFileNote& note : outcome.arrUnusable) {
      text += (text.empty() ? "" : "; ") + DescribeUnusableFile(note);
    }
    *message = text + " (neither a saved scan result nor a report the earlier scan could use)";
    return std::nullopt;
  }
  earlier.arrRows = std::move(outcome.arrRows);
  for (const UnjudgedTrouble& trouble : outcome.arrUnjudged) {
    earlier.arrUnjudged.push_back({trouble.m_strId, trouble.m_strDescription, ReasonOf(trouble)});
  }
  // A report that ended early is still accepted; the text travels on through CompareWithEarlier
  // into strEarlierTruncation.
  earlier.strTruncation = std::move(outcome.strTruncation);
  return earlier;
}

}  // namespace solvix::cli
