/*
 * Turns the outcome of a scan into tables for a reader or JSON for a program. PrintRows chooses
 * between the two for a RunOutcome and writes the result to standard output in one piece; the
 * other functions return strings or Json values that it joins, or that commands such as the rules
 * tester use on their own. The text tables pass ids and descriptions through ShowControls and
 * align them by the length that gives, while JSON carries the values unaltered and leaves the
 * escaping to dump.
 */
#include "cli/scan_output.h"

#include <algorithm>
#include <string>

#include "cli/cli_common.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/path_info.h"
#include "report/qrn_rpt_info.h"
#include "report/report_ids.h"
#include "streams/line_reader.h"

namespace solvix::cli {
namespace {

// A text of a report or a rule file as text mode writes it.
std::string Shown(WStringView text) { return ToUtf8(ShowControls(text)); }

}  // namespace

namespace {

// There is no default, so a compiler can warn when an enumerator is added. kNotFound breaks to the
// final return, which also covers a value outside the enumeration.
const char* OutcomeName(TroubleOutcome outcome) {
  switch (outcome) {
    case TroubleOutcome::kFound: return "found";
    case TroubleOutcome::kNotJudged: return "not judged";
    case TroubleOutcome::kNotFound: break;
  }
  return "not found";
}

}  // namespace

// The entries keep the order of the list, and an empty list gives [] rather than null.
Json UnjudgedJson(const std::vector<UnjudgedTrouble>& troubles) {
  Json out = Json::array();
  for (const UnjudgedTrouble& trouble : troubles) {
    const NotJudgedNote& note = trouble.m_note;
    // Only the file's name goes out, not its folder. "lack" is null when nothing is noted, so a
    // reader need not treat an empty string as a special case.
    out.push_back({{"id", ToUtf8(trouble.m_strId)},
                   {"description", ToUtf8(trouble.m_strDescription)},
                   {"file", ToUtf8(PathFileName(note.m_strFile))},
                   {"line", note.m_nLine},
                   {"keyword", ToUtf8(note.m_strKeyword)},
                   {"code", note.m_nCode},
                   {"codeName", ToUtf8(ErrorCodeName(note.m_nCode))},
                   {"lack", note.m_strLack.empty() ? Json() : Json(ToUtf8(note.m_strLack))},
                   {"reason", ToUtf8(DescribeNotJudged(note))}});
  }
  return out;
}

// Gives nothing at all for an empty list, so PrintRows can append the result without a test.
std::string UnjudgedText(const std::vector<UnjudgedTrouble>& troubles) {
  if (troubles.empty()) return {};
  std::string text = "Not judged: " + std::to_string(troubles.size()) +
                     (troubles.size() == 1 ? " trouble" : " troubles") + " (a check line could not run)\n";
  for (const UnjudgedTrouble& trouble : troubles) {
    text += "  " + ToUtf8(trouble.m_strId) + "  " + ToUtf8(PathFileName(trouble.m_note.m_strFile)) + ": " +
            ToUtf8(DescribeNotJudged(trouble.m_note)) + "\n";
  }
  return text;
}

// One sentence without a line break, since the rules tester stores it as an error and adds the
// break itself.
std::string DescribeTruncation(const WString& reportPath, const WString& how) {
  return ToUtf8(reportPath) + ": " + ToUtf8(how) + "; the troubles that read what it lost are not judged";
}

// Numbers and names of results stand side by side, so a program can compare the code while a
// reader sees its name.
Json ExplainJson(const std::vector<ExplainedTrouble>& troubles) {
  Json out = Json::array();
  for (const ExplainedTrouble& trouble : troubles) {
    Json lines = Json::array();
    for (const ExplainedLine& line : trouble.m_arrLines) {
      // "expanded" is null when the expansion failed, which differs from "", an expansion that
      // succeeded and left nothing.
      lines.push_back({{"line", line.m_nLine},
                       {"keyword", ToUtf8(line.m_strKeyword)},
                       {"params", ToUtf8(line.m_strParams)},
                       {"expanded", line.m_bExpanded ? Json(ToUtf8(line.m_strExpanded)) : Json()},
                       {"result", line.m_nResult},
                       {"resultName", ToUtf8(ErrorCodeName(line.m_nResult))},
                       {"gated", line.m_bGated},
                       {"finished", line.m_bFinished},
                       {"and", line.m_nAnd},
                       {"or", line.m_nOr}});
    }
    // "found" alone cannot tell a trouble that was not found from one not judged; "outcome" can.
    out.push_back({{"id", ToUtf8(trouble.m_strId)},
                   {"product", ToUtf8(trouble.m_strProduct)},
                   {"file", ToUtf8(PathFileName(trouble.m_strFile))},
                   {"lines", lines},
                   {"found", trouble.m_bFound},
                   {"outcome", OutcomeName(trouble.m_eOutcome)},
                   {"reason", ToUtf8(trouble.m_strReason)}});
  }
  return out;
}

// Each trouble starts with an empty line, which sets it off from what PrintRows has written before
// it. An empty list gives an empty string.
std::string ExplainText(const std::vector<ExplainedTrouble>& troubles) {
  std::string text;
  for (const ExplainedTrouble& trouble : troubles) {
    text += "\n" + Shown(trouble.m_strId) + " (product " + Shown(trouble.m_strProduct) + ", " +
            Shown(PathFileName(trouble.m_strFile)) + ")\n";
    for (const ExplainedLine& line : trouble.m_arrLines) {
      text += "  line " + std::to_string(line.m_nLine) + ": " + Shown(line.m_strKeyword) + "=" +
              Shown(line.m_strParams) + "\n";
      // Three cases: a failed expansion is stated, a changed text is shown, and an unchanged one
      // gets no line. So "%x%" that becomes "5" shows "expanded: 5", while "5" that stays "5"
      // shows nothing more.
      if (!line.m_bExpanded) {
        text += "    expanded: (an unbalanced percent sign empties the string)\n";
      } else if (line.m_strExpanded != line.m_strParams) {
        text += "    expanded: " + Shown(line.m_strExpanded) + "\n";
      }
      text += "    result " + std::to_string(line.m_nResult) + " (" + ToUtf8(ErrorCodeName(line.m_nResult)) +
              "), AND " + std::to_string(line.m_nAnd) + ", OR " + std::to_string(line.m_nOr);
      // The two marks are independent of each other, and a line can carry both.
      if (line.m_bFinished) text += ", finished";
      if (line.m_bGated) text += ", skipped by the entry gates";
      text += "\n";
    }
    text += "  " + Shown(trouble.m_strReason) + "\n";
  }
  return text;
}

// The four lists are present even when empty, so a reader can count them without checking for the
// key.
Json BaselineJson(const BaselineComparison& comparison) {
  const auto listOf = [](const std::vector<BaselineEntry>& entries, bool states) {
    Json list = Json::array();
    for (const BaselineEntry& entry : entries) {
      Json item{{"id", ToUtf8(entry.strId)}, {"description", ToUtf8(entry.strDescription)}};
      // Only the not judged group asks for the states; for new, fixed and unchanged troubles the
      // name of the list already tells what happened.
      if (states) {
        item["before"] = TroubleStateName(entry.eBefore);
        item["now"] = TroubleStateName(entry.eNow);
        item["reason"] = ToUtf8(entry.strReason);
      }
      list.push_back(std::move(item));
    }
    return list;
  };
  const Json truncated =
      comparison.strEarlierTruncation.empty() ? Json() : Json(ToUtf8(comparison.strEarlierTruncation));
  return Json{{"source",
               {{"path", ToUtf8(comparison.strSource)},
                {"kind", comparison.eKind == EarlierKind::kReport ? "report" : "json"},
                {"truncated", truncated}}},
              {"new", listOf(comparison.arrNew, false)},
              {"fixed", listOf(comparison.arrFixed, false)},
              {"unchanged", listOf(comparison.arrUnchanged, false)},
              {"notJudged", listOf(comparison.arrNotJudged, true)}};
}

std::string BaselineText(const BaselineComparison& comparison) {
  std::string text = "\nCompared with the earlier ";
  text += comparison.eKind == EarlierKind::kReport ? "report " : "scan result ";
  text += Shown(DisplayPath(comparison.strSource)) + "\n";
  if (!comparison.strEarlierTruncation.empty()) {
    text += "  (" + Shown(comparison.strEarlierTruncation) + ": the troubles that read what it lost were not judged)\n";
  }
  // One width over all four groups, so the descriptions line up from group to group. It is
  // measured after ShowControls, which may change the length; measuring the raw id could make the
  // unsigned width - id.size() below wrap.
  std::size_t width = 0;
  for (const auto* group : {&comparison.arrNew, &comparison.arrFixed, &comparison.arrUnchanged,
                            &comparison.arrNotJudged}) {
    for (const BaselineEntry& entry : *group) width = std::max(width, ShowControls(entry.strId).size());
  }
  const auto group = [&](const char* title, const std::vector<BaselineEntry>& entries, bool states) {
    // An empty group still prints its title with 0.
    text += std::string(title) + ": " + std::to_string(entries.size()) + "\n";
    for (const BaselineEntry& entry : entries) {
      const WString id = ShowControls(entry.strId);
      // With a longest id of 7, an id of 4 gets 7 - 4 + 2 = 5 blanks, so at least two always
      // separate the columns.
      text += "  " + ToUtf8(id) + std::string(width - id.size() + 2, ' ') + Shown(entry.strDescription) + "\n";
      if (!states) continue;
      // width + 4 is the two leading blanks, the id column and the gap of two, which puts this
      // line right under the description.
      text += std::string(width + 4, ' ') + "before: " + TroubleStateName(entry.eBefore) +
              ", now: " + TroubleStateName(entry.eNow);
      if (!entry.strReason.empty()) text += " (" + Shown(entry.strReason) + ")";
      text += "\n";
    }
  };
  group("New", comparison.arrNew, false);
  group("Fixed", comparison.arrFixed, false);
  group("Unchanged", comparison.arrUnchanged, false);
  group("Not judged (before, now or both)", comparison.arrNotJudged, true);
  return text;
}

// A row without a detail gives null, while a detail that is present but empty stays "".
Json RowsJson(const std::vector<ResultRow>& rows) {
  Json out = Json::array();
  for (const ResultRow& row : rows) {
    out.push_back({{"id", ToUtf8(row.m_strId)},
                   {"description", ToUtf8(row.m_strDescription)},
                   {"detail", row.m_strDetail ? Json(ToUtf8(*row.m_strDetail)) : Json()}});
  }
  return out;
}

// Both modes build the full output before the single WriteStdout. In JSON the first four keys are
// always there; the others appear only if the run produced them, so a reader must test for the
// key.
void PrintRows(const RunOutcome& outcome, bool json) {
  if (json) {
    Json result{{"rows", RowsJson(outcome.arrRows)},
                {"notJudged", UnjudgedJson(outcome.arrUnjudged)},
                {"truncated", outcome.strTruncation.empty() ? Json() : Json(ToUtf8(outcome.strTruncation))},
                {"productMissing", outcome.bProductMissing}};
    if (outcome.baseline) result["baseline"] = BaselineJson(*outcome.baseline);
    if (outcome.arrExplained) result["explain"] = ExplainJson(*outcome.arrExplained);
    if (outcome.bUnsignedRules) result["unsignedRules"] = true;
    // dump without an indent gives one line, and the added break ends it.
    WriteStdout(result.dump() + "\n");
    return;
  }
  // Starts at 2, the length of the heading "Id", so that width - id.size() cannot go below zero
  // for the heading when there are no rows.
  std::size_t width = 2;
  for (const ResultRow& row : outcome.arrRows) width = std::max(width, ShowControls(row.m_strId).size());
  auto line = [width](WStringView rawId, WStringView description) {
    const WString id = ShowControls(rawId);
    return ToUtf8(id) + std::string(width - id.size() + 2, ' ') + Shown(description) + "\n";
  };
  std::string table = line(u"Id", u"Description");
  for (const ResultRow& row : outcome.arrRows) table += line(row.m_strId, row.m_strDescription);
  // The notes follow the table in a fixed order: product, not judged, baseline, explanations. The
  // parts that are absent leave no trace.
  if (outcome.bProductMissing) table += "(the guarded product was not found)\n";
  table += UnjudgedText(outcome.arrUnjudged);
  if (outcome.baseline) table += BaselineText(*outcome.baseline);
  if (outcome.arrExplained) table += ExplainText(*outcome.arrExplained);
  WriteStdout(table);
}

// Each kind words the errors that mean something particular for it. The other codes of rule files
// and reports break out of the switch to the general description at the end.
std::string DescribeUnusableFile(const UnusableFileNote& note) {
  const std::string path = ShownPath(note.m_strPath);
  // Shifting by 20 turns bytes into whole MB, rounding down: 3145728 >> 20 is 3.
  const std::string tooLong = ": a line longer than " + std::to_string(kMaxLineBytes >> 20) + " MB";
  switch (note.m_eKind) {
    case UnusableFile::kTroublesFolder:
      // File not found means the folder is there but holds no *.db; any other error is reported as
      // a missing folder.
      if (note.m_nError == kErrorFileNotFound) return "no trouble files (*.db) in " + path + " (give --data DIR)";
      return "no folder " + path + " with the trouble files (give --data DIR)";
    case UnusableFile::kRuleFile:
      if (note.m_nError == kErrorInvalidImageHash) {
        return path + ": does not match the signed manifest (changed or added since the rules were checked)";
      }
      if (note.m_nError == kErrorBadFormat) {
        return path + ": cannot be deciphered to its end (the FileKey is wrong or the file is damaged)";
      }
      if (note.m_nError == kErrorInvalidData) return path + tooLong + ", not a rule file";
      break;
    // Both answers end in "no report labels", which tells the reader what the run has to do
    // without.
    case UnusableFile::kSettings:
      if (note.m_nError == kErrorInvalidImageHash) {
        return path + ": does not match the signed manifest (changed since the rules were checked): no report labels";
      }
      return DescribeFileError(note.m_nError, note.m_strPath) + ": no report labels";
    case UnusableFile::kReport:
      if (note.m_nError == kErrorBadFormat) return path + ": not a system report";
      if (note.m_nError == kErrorReportUnrecognized) return path + ": " + ToUtf8(kReportUnrecognizedText);
      if (note.m_nError == kErrorInvalidData) return path + tooLong + ", not a system report";
      if (note.m_nError == kErrorBadFileType) return path + ": not a regular file (a pipe, a device or a socket), not a report";
      // Size and line count share one error code, so the message names both limits.
      if (note.m_nError == kErrorFileTooLarge) {
        return path + ": larger than a system report may be (" + std::to_string(kMaxReportBytes >> 20) + " MB, " +
               std::to_string(kMaxReportLines) + " lines)";
      }
      break;
  }
  return DescribeFileError(note.m_nError, note.m_strPath);
}

}  // namespace solvix::cli
