/*
 * Records a scan as the job reports it and puts each block's verdict into one sentence. OnLine
 * gathers lines in m_current until OnDecision closes the block, has DecisionReason explain it and
 * moves it to m_arrTroubles. The job decides a block before it reports the next id line, so that
 * id line opens the new block. DecisionReason works from the final context's flags and looks back
 * through the recorded lines for the one that set them.
 */
#include "engine/scan_explain.h"

namespace solvix {

namespace {

WString Where(const ExplainedLine& line) { return Format(u"%s at line %d", line.m_strKeyword, line.m_nLine); }

// The first line after which `moved` holds while it did not hold before it.
template <typename Pred>
const ExplainedLine* FirstWhere(const std::vector<ExplainedLine>& lines, Pred moved) {
  const ExplainedLine* before = nullptr;
  for (const ExplainedLine& line : lines) {
    // The first line has nothing before it and counts if `moved` already holds there. For m_nAnd
    // running -1, 1, 0, 0 and a test for 0, the third line is returned.
    if (moved(line) && (!before || !moved(*before))) return &line;
    before = &line;
  }
  return nullptr;
}

// The last line of a mode that ran its test (not stopped by the gates).
const ExplainedLine* LastTested(const std::vector<ExplainedLine>& lines, std::int32_t mode) {
  const ExplainedLine* last = nullptr;
  for (const ExplainedLine& line : lines) {
    // A gated line gave no answer of its own and a failed one gave an error, so neither may be
    // named as the last check.
    if (line.m_nMode == mode && !line.m_bGated && line.m_nResult == kErrorSuccess) last = &line;
  }
  return last;
}

}  // namespace

WString ErrorCodeName(ErrorCode code) {
  if (const char* name = ErrorName(code)) return Format(u"%s", name);
  return Format(u"error %u", code);
}

void CScanExplainer::OnLine(const CTroubleContext& context, const ScanLineNote& note) {
  // A walk that stopped inside a block (cancelled, or a file that did not
  // decipher to its end) left that block undecided: it is not explained.
  if (!m_current.m_arrLines.empty() && m_current.m_strFile != note.m_strPath) m_current = ExplainedTrouble();
  if (m_current.m_arrLines.empty()) m_current.m_strFile = WString(note.m_strPath);
  ExplainedLine line;
  line.m_nLine = note.m_nLine;
  line.m_strKeyword = WString(note.m_strKeyword);
  line.m_strParams = WString(note.m_strParams);
  line.m_strExpanded = note.m_strExpanded;
  line.m_bExpanded = note.m_bExpanded;
  line.m_nResult = note.m_nResult;
  line.m_nMode = note.m_nMode;
  line.m_bGated = note.m_bGated;
  // FirstWhere compares these flags between neighbouring lines, so they are copied now, while the
  // context still stands as this line left it.
  line.m_bFinished = context.m_bFinished;
  line.m_nAnd = context.m_nAnd;
  line.m_nOr = context.m_nOr;
  m_current.m_arrLines.push_back(std::move(line));
}

void CScanExplainer::OnDecision(const CTroubleContext& context, TroubleOutcome outcome) {
  const bool found = outcome == TroubleOutcome::kFound;
  ExplainedTrouble trouble = std::move(m_current);
  // Emptied before the early return too, so the next line reported starts a fresh block whatever
  // becomes of this one.
  m_current = ExplainedTrouble();
  if (trouble.m_arrLines.empty()) return;
  trouble.m_strId = context.m_strId;
  trouble.m_strProduct = context.m_strProduct;
  trouble.m_bFound = found;
  trouble.m_eOutcome = outcome;
  // Needs the lines still in `trouble`, so it runs before the move into m_arrTroubles.
  trouble.m_strReason = DecisionReason(trouble, context, outcome);
  m_arrTroubles.push_back(std::move(trouble));
}

WString DescribeNotJudged(const NotJudgedNote& note) {
  WString text = Format(u"%s at line %d returned %u (%s)", note.m_strKeyword, note.m_nLine, note.m_nCode,
                        ErrorCodeName(note.m_nCode));
  if (!note.m_strLack.empty()) text += u": " + note.m_strLack;
  return text;
}

WString DecisionReason(const ExplainedTrouble& trouble, const CTroubleContext& context, TroubleOutcome outcome) {
  const std::vector<ExplainedLine>& lines = trouble.m_arrLines;
  // Without a note there is no line to name, and the outcome falls through to the flag tests
  // below.
  if (outcome == TroubleOutcome::kNotJudged && context.m_notJudged) {
    return u"not judged: " + DescribeNotJudged(*context.m_notJudged);
  }
  if (outcome == TroubleOutcome::kFound) {
    // A true _or check is named ahead of the _and checks; those are only added to the sentence
    // when m_nAnd is 1 as well.
    if (context.m_nOr == 1) {
      const ExplainedLine* line = FirstWhere(lines, [](const ExplainedLine& l) { return l.m_nOr == 1; });
      WString reason =
          line ? Format(u"found: %s came out true", Where(*line)) : WString(u"found: an _or check came out true");
      if (context.m_nAnd == 1) reason += u", and every _and check came out true";
      return reason;
    }
    const ExplainedLine* last = LastTested(lines, kModeAnd);
    return last ? Format(u"found: every _and check came out true, the last %s", Where(*last))
                : WString(u"found: every _and check came out true");
  }
  // Tested ahead of m_nAnd, so a block that was finished is explained by the line that finished
  // it, even if an _and check also came out false.
  if (context.m_bFinished) {
    const ExplainedLine* line = FirstWhere(lines, [](const ExplainedLine& l) { return l.m_bFinished; });
    if (!line) return u"not found: the block was finished";
    // A line that failed carries its own code: 11 reads "returned 11 (ERROR_BAD_FORMAT)".
    if (line->m_nResult != kErrorSuccess) {
      return Format(u"not found: %s returned %d (%s)", Where(*line), line->m_nResult, ErrorCodeName(line->m_nResult));
    }
    // A live scan finishes the block of a product that is not installed.
    return Format(u"not found: %s names %s, which is not installed", Where(*line), line->m_strParams);
  }
  if (context.m_nAnd == 0) {
    const ExplainedLine* line = FirstWhere(lines, [](const ExplainedLine& l) { return l.m_nAnd == 0; });
    return line ? Format(u"not found: %s came out false", Where(*line))
                : WString(u"not found: an _and check came out false");
  }
  // Comes after the two tests above, so lines before the first id that failed or came out false
  // are given those reasons instead.
  if (context.m_strId.empty()) return u"not found: these lines stand before the first id line and belong to no trouble";
  if (context.m_nOr == 0) {
    const ExplainedLine* last = LastTested(lines, kModeOr);
    return last ? Format(u"not found: no _or check came out true, the last %s came out false", Where(*last))
                : WString(u"not found: no _or check came out true");
  }
  // Left for a block whose flags match none of the cases above, for example with m_nAnd and m_nOr
  // both still at -1.
  return u"not found: no _and or _or check decided anything";
}

}  // namespace solvix
