/*
 * Collects what a scan finds, for threads that add results and threads that read them. One mutex,
 * m_csRows, guards the rows, notes, status and flags; readers get copies, so they can go through
 * them while more is added. Most of the adding calls do nothing once IsCancelled() is true.
 */
#include "engine/result_list.h"

#include "trace/trace.h"

namespace solvix {

CResultList::CResultList(WStringView languageCode, TraceHelper::CTraceLog* trace)
    : m_strLang(ToLower(languageCode)), m_pTrace(trace) {}

// The observer is stored without the lock, so it has to be set before another thread can call
// SetStatusText.
void CResultList::SetStatusObserver(std::function<void(const WString&)> observer) {
  m_fnStatusObserver = std::move(observer);
}

void CResultList::SetStatusText(WStringView text) {
  if (IsCancelled()) return;
  {
    std::lock_guard<std::mutex> lock(m_csRows);
    m_strStatus = WString(text);
  }
  // Called after the lock is released, so the observer may call StatusText() or Rows() without
  // deadlocking on the mutex.
  if (m_fnStatusObserver) m_fnStatusObserver(WString(text));
}

void CResultList::AddTroubleRow(const CTroubleContext& context) {
  if (IsCancelled()) return;
  ResultRow row;
  row.m_strId = context.m_strId;
  row.m_strDescription = context.Description(m_strLang);
  // An empty detail leaves the optional unset, so a row without a detail differs from one holding
  // a text.
  if (!context.m_strDetail.empty()) row.m_strDetail = context.m_strDetail;
  // The trace takes the ko_kr description whatever the list's own language is.
  TraceHelper::TraceTrouble(m_pTrace, u"%s : %s", context.m_strId, context.Description(u"ko_kr"));
  std::lock_guard<std::mutex> lock(m_csRows);
  m_arrRows.push_back(std::move(row));
}

std::size_t CResultList::GetRowCount() const {
  std::lock_guard<std::mutex> lock(m_csRows);
  return m_arrRows.size();
}

// Unlike AddTroubleRow, this adds its row even after a cancel, and GetRowCount counts it too.
void CResultList::AddPlaceholderRow(WStringView id, WStringView description) {
  std::lock_guard<std::mutex> lock(m_csRows);
  m_arrRows.push_back(ResultRow{WString(id), WString(description), std::nullopt});
}

void CResultList::SetProductMissing() {
  std::lock_guard<std::mutex> lock(m_csRows);
  m_bProductMissing = true;
}

void CResultList::ReportUnusableFile(UnusableFile kind, WStringView path, ErrorCode error) {
  if (IsCancelled()) return;
  std::lock_guard<std::mutex> lock(m_csRows);
  m_arrUnusable.push_back(UnusableFileNote{kind, WString(path), error});
}

void CResultList::AddUnjudgedTrouble(const CTroubleContext& context) {
  // m_notJudged is dereferenced below, so a context without it has to leave here.
  if (IsCancelled() || !context.m_notJudged) return;
  UnjudgedTrouble trouble{context.m_strId, context.Description(m_strLang), *context.m_notJudged};
  std::lock_guard<std::mutex> lock(m_csRows);
  m_arrUnjudged.push_back(std::move(trouble));
}

void CResultList::ReportTruncated(WStringView, WStringView how) {
  if (IsCancelled()) return;
  std::lock_guard<std::mutex> lock(m_csRows);
  // Only the latest text is kept: a second call replaces the first.
  m_strTruncation = WString(how);
}

std::vector<UnjudgedTrouble> CResultList::Unjudged() const {
  std::lock_guard<std::mutex> lock(m_csRows);
  return m_arrUnjudged;
}

WString CResultList::Truncation() const {
  std::lock_guard<std::mutex> lock(m_csRows);
  return m_strTruncation;
}

std::vector<ResultRow> CResultList::Rows() const {
  std::lock_guard<std::mutex> lock(m_csRows);
  return m_arrRows;
}

std::vector<UnusableFileNote> CResultList::UnusableFiles() const {
  std::lock_guard<std::mutex> lock(m_csRows);
  return m_arrUnusable;
}

WString CResultList::StatusText() const {
  std::lock_guard<std::mutex> lock(m_csRows);
  return m_strStatus;
}

bool CResultList::IsProductMissing() const {
  std::lock_guard<std::mutex> lock(m_csRows);
  return m_bProductMissing;
}

}  // namespace solvix
