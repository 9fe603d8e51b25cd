// An in-memory result list: the window of the command line and of the tests.
// It keeps the rows as the main window would list them and follows the same
// rules: once the job's cancel flag is set it shows nothing more.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/scan_window.h"

namespace solvix {

namespace TraceHelper {
class CTraceLog;
}

struct ResultRow {
  WString m_strId;
  WString m_strDescription;             // in the list's language
  std::optional<WString> m_strDetail;   // the detail text, when a check left one
};

// A trouble the scan could not judge, beside the rows.
struct UnjudgedTrouble {
  WString m_strId;
  WString m_strDescription;  // in the list's language
  NotJudgedNote m_note;
  friend bool operator==(const UnjudgedTrouble&, const UnjudgedTrouble&) = default;
};

class CResultList : public IScanWindow {
 public:
  // `languageCode` chooses the descriptions shown (compared lower-cased).
  explicit CResultList(WStringView languageCode, TraceHelper::CTraceLog* trace = nullptr);

  // The job's cancel flag; rows and status texts stop once it is set.
  void AttachCancelFlag(const std::atomic<bool>* cancel) { m_pCancel = cancel; }
  // Called with every status text shown (for progress output).
  void SetStatusObserver(std::function<void(const WString&)> observer);

  bool HasWindowHandle() const override { return true; }
  void SetStatusText(WStringView text) override;
  void AddTroubleRow(const CTroubleContext& context) override;
  std::size_t GetRowCount() const override;
  void AddPlaceholderRow(WStringView id, WStringView description) override;
  void SetProductMissing() override;
  void ReportUnusableFile(UnusableFile kind, WStringView path, ErrorCode error) override;
  void AddUnjudgedTrouble(const CTroubleContext& context) override;
  void ReportTruncated(WStringView path, WStringView how) override;

  std::vector<ResultRow> Rows() const;
  std::vector<UnjudgedTrouble> Unjudged() const;
  // How the report ended early; empty when it did not.
  WString Truncation() const;
  std::vector<UnusableFileNote> UnusableFiles() const;
  WString StatusText() const;
  bool IsProductMissing() const;

 private:
  bool IsCancelled() const { return m_pCancel && m_pCancel->load(); }

  WString m_strLang;
  TraceHelper::CTraceLog* m_pTrace;
  const std::atomic<bool>* m_pCancel = nullptr;
  std::function<void(const WString&)> m_fnStatusObserver;

  mutable std::mutex m_csRows;
  std::vector<ResultRow> m_arrRows;
  std::vector<UnusableFileNote> m_arrUnusable;
  std::vector<UnjudgedTrouble> m_arrUnjudged;
  WString m_strTruncation;
  WString m_strStatus;
  bool m_bProductMissing = false;
};

}  // namespace solvix
