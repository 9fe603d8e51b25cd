/*
 * Clears a block's record for reuse and derives its verdict from the flags its lines left.
 */
#include "engine/trouble_context.h"

namespace solvix {

// Leaves m_pEnv untouched.
void CTroubleContext::Reset() {
  m_strId.clear();
  m_strProduct.clear();
  m_strLang.clear();
  m_strDetail.clear();
  m_mapDescriptions.clear();
  m_bFinished = false;
  m_nAnd = -1;
  m_nOr = -1;
  m_strLack.clear();
  m_notJudged.reset();
}

bool CTroubleContext::ConditionsHold() const {
  if (m_bFinished) return false;
  // Flags 1 and 0 fail, as does -1 with -1, where nothing ran.
  return (m_nAnd == -1 && m_nOr == 1) || (m_nAnd == 1 && m_nOr == -1) || (m_nAnd == 1 && m_nOr == 1);
}

WString CTroubleContext::Description(WStringView language) const {
  // Exact match: "KO" misses an entry stored under "ko".
  const auto it = m_mapDescriptions.find(WString(language));
  return it == m_mapDescriptions.end() ? WString() : it->second;
}

}  // namespace solvix
