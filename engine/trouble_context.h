// The trouble context: the record that one block of rule lines (a trouble, or
// a product block of the product file) builds while its lines run, and from
// which the block is decided.
#pragma once

#include <cstdint>
#include <map>

#include "engine/check_env.h"
#include "text/text.h"

namespace solvix {

// The description every row shows when a scan found nothing at all.
inline constexpr WStringView kNoTroubleId = u"00";
inline constexpr WStringView kNoTroubleDescription = u"탐지된 내역이 없습니다";

class CTroubleContext {
 public:
  explicit CTroubleContext(CCheckEnv* env = nullptr) : m_pEnv(env) {}

  // Back to the state every block starts in.
  void Reset();

  // The decision over the flags: nothing finished the block, every "_and"
  // check that ran was true, at least one "_or" check was true when any ran,
  // and at least one of them ran at all.
  bool ConditionsHold() const;
  // A trouble block is found when it has an identifier and its conditions hold.
  bool IsTroubleFound() const { return !m_strId.empty() && ConditionsHold(); }
  // A product block is found when it names a product and its conditions hold.
  bool IsProductFound() const { return !m_strProduct.empty() && ConditionsHold(); }

  // The entry gates of a check line in `mode`: a finished block, or one
  // whose "_and" checks already failed, runs nothing more; once an "_or"
  // check came out true the other "_or" checks are skipped.
  bool GatesSkip(std::int32_t mode) const { return m_bFinished || m_nAnd == 0 || (m_nOr == 1 && mode == kModeOr); }

  // The description in a language (lower-case code); empty when there is none.
  WString Description(WStringView language) const;

  WString m_strId;
  WString m_strProduct;
  WString m_strLang;    // language of the description line being stored
  WString m_strDetail;  // extra text for the guide
  std::map<WString, WString> m_mapDescriptions;  // by lower-case language code
  bool m_bFinished = false;  // decided as not present; no further check runs
  std::int32_t m_nAnd = -1;  // -1 no "_and" check ran, else its outcome 1/0
  std::int32_t m_nOr = -1;   // -1 no "_or" check ran, 1 once one was true, else 0

  CCheckEnv* m_pEnv;  // the run's environment, not owned
};

}  // namespace solvix
