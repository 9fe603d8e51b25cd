/*
 * Writes go to a temporary file that takes the target's name at the end. A non-empty m_strPartial
 * marks a temporary file still to be removed, and m_nError carries the first failure from Create
 * through Write to Commit, so a caller may check only Commit's result.
 */
#include "report/report_output.h"

#include <limits>

#include "platform/folder.h"

namespace solvix {

CReportOutput::~CReportOutput() { Discard(); }

void CReportOutput::Discard() {
  if (m_strPartial.empty()) return;
  m_file.Close();
  RemoveFile(m_strPartial);
  m_strPartial.clear();
}

ErrorCode CReportOutput::Create(WStringView path) {
  Discard();
  m_strPath = WString(path);
  m_nError = kErrorSuccess;
  // Starts as "exists" to enter the loop; any other error ends the attempts at once.
  ErrorCode error = kErrorFileExists;
  for (int attempt = 1; attempt <= 9 && error == kErrorFileExists; ++attempt) {
    const WString partial = m_strPath + (attempt == 1 ? WString(u".partial") : Format(u".partial%d", attempt));
    error = m_file.Open(partial, FileAccess::kWrite, FileDisposition::kCreateNew, kShareRead);
    if (error == kErrorSuccess) m_strPartial = partial;
  }
  m_nError = error;
  return error;
}

void CReportOutput::Write(std::string_view bytes) {
  if (m_nError != kErrorSuccess) return;
  if (m_strPartial.empty()) {
    m_nError = kErrorInvalidHandle;
    return;
  }
  // CFile::Write is given a 32-bit size, so 5000000000 bytes go out in three pieces.
  constexpr std::size_t kPiece = std::numeric_limits<std::uint32_t>::max() / 2;
  while (!bytes.empty() && m_nError == kErrorSuccess) {
    const std::size_t size = std::min(bytes.size(), kPiece);
    m_nError = m_file.Write(bytes.data(), static_cast<std::uint32_t>(size));
    bytes.remove_prefix(size);
  }
}

ErrorCode CReportOutput::Commit() {
  if (m_strPartial.empty()) return m_nError != kErrorSuccess ? m_nError : kErrorInvalidHandle;
  if (m_nError == kErrorSuccess && !m_file.Close()) m_nError = kErrorWriteFault;
  if (m_nError == kErrorSuccess) m_nError = ReplaceFileByRename(m_strPartial, m_strPath);
  if (m_nError == kErrorSuccess) {
    // Clearing the name keeps the destructor's Discard from acting on a file already renamed.
    m_strPartial.clear();
    return kErrorSuccess;
  }
  const ErrorCode error = m_nError;
  Discard();
  return error;
}

}  // namespace solvix
