// The explanation of a scan: every trouble it decided, each line it carried
// out with the code and the flags it left, and why the trouble was found or
// not. It is built from what the job tells its observer as it scans (the
// same moments the trace's information lines record), so it explains the
// scan that ran and cannot disagree with it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scan_observer.h"
#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

struct ExplainedLine {
  int m_nLine = 0;
  WString m_strKeyword;
  WString m_strParams;
  WString m_strExpanded;
  bool m_bExpanded = true;
  ErrorCode m_nResult = kErrorSuccess;
  std::int32_t m_nMode = kModePlain;
  bool m_bGated = false;
  // The context after the line.
  bool m_bFinished = false;
  std::int32_t m_nAnd = -1;
  std::int32_t m_nOr = -1;
};

struct ExplainedTrouble {
  WString m_strFile;  // the rule file's path
  WString m_strId;
  WString m_strProduct;
  std::vector<ExplainedLine> m_arrLines;
  bool m_bFound = false;
  TroubleOutcome m_eOutcome = TroubleOutcome::kNotFound;
  WString m_strReason;  // one sentence, "found: ...", "not found: ..." or "not judged: ..."
};

// "ERROR_BAD_FORMAT" for 11; "error 4242" for a code without a name.
WString ErrorCodeName(ErrorCode code);

class CScanExplainer final : public IScanObserver {
 public:
  void OnLine(const CTroubleContext& context, const ScanLineNote& line) override;
  void OnDecision(const CTroubleContext& context, TroubleOutcome outcome) override;

  // Every block decided so far, in scan order. A block with no lines (the
  // comments before a file's first id line) is left out.
  const std::vector<ExplainedTrouble>& Troubles() const { return m_arrTroubles; }

 private:
  ExplainedTrouble m_current;
  std::vector<ExplainedTrouble> m_arrTroubles;
};

// Why a block came out as it did, from its lines and the final context.
WString DecisionReason(const ExplainedTrouble& trouble, const CTroubleContext& context, TroubleOutcome outcome);

// "is_service_running_and at line 12 returned 38 (ERROR_HANDLE_EOF): the
// report holds no Services section".
WString DescribeNotJudged(const NotJudgedNote& note);

}  // namespace solvix
