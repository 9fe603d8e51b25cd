// What a scan can tell a front end about each rule line it carries out and
// each trouble it decides, beside the trace's information lines. The job
// calls an observer only when one is attached (none by default); an observer
// sees the context, never changes it, so what a scan lists is the same with
// or without one.
#pragma once

#include <cstdint>

#include "engine/trouble_context.h"
#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

// One line of a trouble file as the scan carried it out.
struct ScanLineNote {
  WStringView m_strPath;  // the rule file
  int m_nLine = 0;        // from 1, every line of the file counted
  WStringView m_strKeyword;
  WStringView m_strParams;  // as written
  // The quoted strings of the parameter text expanded as the checks expand
  // them, for the trouble's product; false when a percent sign is unbalanced
  // (the checks then go on with an empty text).
  WString m_strExpanded;
  bool m_bExpanded = true;
  ErrorCode m_nResult = kErrorSuccess;
  // The line ran into the entry gates (a finished block, a false "_and"
  // check before it, or an "_or" line after a true one) and tested nothing.
  bool m_bGated = false;
  std::int32_t m_nMode = kModePlain;
};

class IScanObserver {
 public:
  virtual ~IScanObserver() = default;
  // After the line ran: `context` holds the flags it left.
  virtual void OnLine(const CTroubleContext& context, const ScanLineNote& line) = 0;
  // A block has been decided (at the next id line or at the end of its
  // file); the lines seen since the previous decision were its lines.
  virtual void OnDecision(const CTroubleContext& context, TroubleOutcome outcome) = 0;
};

}  // namespace solvix
