// What the scan job calls on the window that started it. The GUI's main
// window, the command line and the tests each plug in their own.
//
// Every call comes from the job's worker thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/trouble_context.h"
#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

// String resources the job shows as status texts.
inline constexpr std::uint32_t kIdsScaningTrouble = 8;
inline constexpr std::uint32_t kIdsScaningProduct = 9;
inline constexpr std::uint32_t kIdsGatheringProcesses = 10;
inline constexpr std::uint32_t kIdsGatheringReport = 11;
inline constexpr std::uint32_t kIdsInitializeProducts = 12;

// A file a run could not use.
enum class UnusableFile {
  kRuleFile,        // missing (1168), cannot be opened (its error), or not deciphered to its end (11)
  kReport,          // cannot be opened (its error), holds no label the settings name (1169), or its header never ends (11)
  kTroublesFolder,  // holds no trouble file to read: missing (3) or without .db files (2)
  kSettings,        // the settings file (Solvara.ini) whose report labels cannot be read: its error (577 refused by the bundle)
};

// What a window keeps of such a file.
struct UnusableFileNote {
  UnusableFile m_eKind;
  WString m_strPath;
  ErrorCode m_nError;
  friend bool operator==(const UnusableFileNote&, const UnusableFileNote&) = default;
};

class IScanWindow {
 public:
  virtual ~IScanWindow() = default;

  // A job whose window has no handle (closed, never created) does not run.
  virtual bool HasWindowHandle() const = 0;
  virtual void SetStatusText(WStringView text) = 0;
  // A row for a found trouble, a matching trouble or a bad rule line.
  virtual void AddTroubleRow(const CTroubleContext& context) = 0;
  virtual std::size_t GetRowCount() const = 0;
  // The row a scan adds when its list is still empty at the end of a file.
  virtual void AddPlaceholderRow(WStringView id, WStringView description) = 0;
  // The last block of the product file was not found.
  virtual void SetProductMissing() = 0;
  // A file the run could not use, with the error it gave. A rule file is
  // left and the run goes on with the next (a missing product file too); a
  // report ends its scan; a trouble folder without trouble files leaves the
  // run nothing to list.
  virtual void ReportUnusableFile(UnusableFile kind, WStringView path, ErrorCode error) = 0;
  // A trouble the scan could not judge (see TroubleOutcome): it gets no
  // row, and the window says how many there were.
  virtual void AddUnjudgedTrouble(const CTroubleContext& context) = 0;
  // The report of a report scan ended early (`how`: "the report is
  // truncated: ..."); its scan goes on, and the troubles that read what it
  // lost are not judged.
  virtual void ReportTruncated(WStringView path, WStringView how) = 0;
  // The text of a string resource in the window's language; the English text
  // where the window has none.
  virtual WString LoadText(std::uint32_t resourceId, WStringView english) const { return WString(english); }
};

}  // namespace solvix
