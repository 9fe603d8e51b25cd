// The trouble context: the record that one block of rule lines (a trouble, or
// a product block of the product file) builds while its lines run, and from
// which the block is decided.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "engine/check_env.h"
#include "text/text.h"

namespace solvix {

// The description every row shows when a scan found nothing at all.
inline constexpr WStringView kNoTroubleId = u"00";
inline constexpr WStringView kNoTroubleDescription = u"탐지된 내역이 없습니다";

// The three answers a scan gives for a trouble: its conditions hold (a
// row), they do not, or a check line that could still decide it could not
// run, so nobody knows.
enum class TroubleOutcome { kFound, kNotFound, kNotJudged };

// The line that left a trouble not judged: the first check line that could
// not run while the trouble's verdict was still open.
struct NotJudgedNote {
  WString m_strFile;  // the rule file
  int m_nLine = 0;    // from 1
  WString m_strKeyword;
  ErrorCode m_nCode = kErrorSuccess;
  WString m_strLack;  // what the check lacked, where it said; else empty
  friend bool operator==(const NotJudgedNote&, const NotJudgedNote&) = default;
};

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
  // The one decision of a trouble block: found as IsTroubleFound says; not
  // judged when a line noted in m_notJudged finished it; else not found.
  TroubleOutcome Outcome() const {
    if (IsTroubleFound()) return TroubleOutcome::kFound;
    return !m_strId.empty() && m_notJudged ? TroubleOutcome::kNotJudged : TroubleOutcome::kNotFound;
  }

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
  // What a check line that could not run lacked, in words, where its check
  // says ("the report holds no Services section"); the job takes it with
  // the line's code.
  WString m_strLack;
  // Set by the scan when a check line fails in a block that was still open
  // (not finished, no "_and" check false): the block is then finished as
  // any failing line finishes it, and not judged.
  std::optional<NotJudgedNote> m_notJudged;

  CCheckEnv* m_pEnv;  // the run's environment, not owned
};

}  // namespace solvix
