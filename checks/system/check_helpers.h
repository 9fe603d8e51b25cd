// What the registry, file and process checks share beyond the keyword base:
// a direct handler that keeps the entry protocol and leaves the test to its
// class, and the number readers of the rule values.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "checks/system/keyword_base.h"
#include "checks/system/system_checks.h"
#include "report/qrn_rpt_info.h"

namespace solvix {

// A direct handler. Each entry runs the gates, calls its test (Test live,
// ReportTest in a report scan), and writes the outcome back when the test
// decided one; a code other than 0 is returned with nothing written. A check
// without a report form answers CheckReport with 50 before looking at
// anything.
class CDirectCheck : public IKeywordHandler {
 public:
  explicit CDirectCheck(SystemPlatformPtr platform) : m_pPlatform(std::move(platform)) {}
  ErrorCode CheckSystem(CTroubleContext* context, const WString& params, std::int32_t mode) final;
  ErrorCode CheckReport(CTroubleContext* context, const WString& params, std::int32_t mode) final;

 protected:
  // *outcome left empty: the check ran but decides nothing (0, nothing written).
  virtual ErrorCode Test(CTroubleContext* context, const WString& params, std::optional<bool>* outcome) = 0;
  // The report form, answered from the loaded report. Only called when
  // HasReportForm says there is one.
  virtual bool HasReportForm() const { return false; }
  virtual ErrorCode ReportTest(CTroubleContext* context, const CQrnRptInfo& report, const WString& params,
                               std::optional<bool>* outcome);
  const CSystemCheckPlatform& Platform() const { return *m_pPlatform; }

 private:
  SystemPlatformPtr m_pPlatform;
};

// A template handler of the live-only kind with the platform at hand.
class CLiveTemplateCheck : public CKeyword_Base {
 public:
  explicit CLiveTemplateCheck(SystemPlatformPtr platform) : m_pPlatform(std::move(platform)) {}

 protected:
  bool IsParamRequired() const override { return true; }
  bool CanCheckSystem() const override { return true; }
  bool CanCheckReport() const override { return false; }
  const CSystemCheckPlatform& Platform() const { return *m_pPlatform; }

 private:
  SystemPlatformPtr m_pPlatform;
};

// swscanf "%d": leading white space, an optional sign, decimal digits; the
// value wraps to 32 bits. False when no digit is read. *end (optional) is
// where reading stopped.
bool ScanDecimal(WStringView text, std::int32_t* value, std::size_t* end = nullptr);
// swscanf "%x": leading white space, an optional sign, an optional "0x",
// hexadecimal digits; the value wraps to 32 bits.
bool ScanHex(WStringView text, std::uint32_t* value);
// _wtol: as ScanDecimal, but no number reads as 0 and an out-of-range one is
// held at the nearest 32-bit limit.
std::int32_t ToLong(WStringView text);

// swscanf "%d" as ScanDecimal, 64 bits wide (_wtoi64 for a size value):
// no number reads as 0, an out-of-range one is held at the nearest limit.
std::int64_t ToInt64(WStringView text);

// True for a folder that is a bare drive ("C:").
bool IsBareDrive(WStringView folder);

// The one quoted string of a CParam_SZ parameter, expanded.
ErrorCode ParseExpandedString(const CTroubleContext* context, const WString& params, WString* text);

// The folder part of a probe's path: the text before its last backslash.
// 11 when there is none (no backslash, or only one at the start).
ErrorCode ProbeFolder(WStringView path, WString* folder);
// Makes the probe's folder with every missing parent (a bare drive needs
// none); *made lists what was made, for RemoveMadeFolders.
bool MakeProbeFolder(const WString& folder, WStringArray* made);

// Parses a path, a numeric operator and a value (CParam_SZ_COMPARE_NORMAL);
// 11 for an operator that is not one of the numeric ones.
ErrorCode ParseNumericCompare(const CTroubleContext* context, const WString& params, WStringArray* strings);

// Removes folders a probe made, last made first.
void RemoveMadeFolders(const WStringArray& made);

}  // namespace solvix
