// compare_string "<text>" <operator> "<text>": both texts expanded and
// compared without regard to case; "==" equal, "!=" different (both written
// exactly so), "find" (any case) the second occurs in the first. The report
// entry runs the same test: variables then hold the values the report scan
// set.
#include "checks/strings/string_checks.h"

#include "checks/common/check_base.h"

namespace solvix {

namespace {

class CKeyword_compare_string final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const WStringView op = EqualsNoCase(strings[1], u"find") ? WStringView(u"find") : WStringView(strings[1]);
    bool result = false;
    if (CompareStrings(op, strings[0], strings[2], &result) != kErrorSuccess) {
      return kErrorBadFormat;
    }
    *outcome = result;
    return kErrorSuccess;
  }
};

constexpr KeywordDecl kStringKeywords[] = {
    Expanding({u"compare_string", true, CheckForms::kSame, true, "SZ_COMPARE_SZ", &Make<CKeyword_compare_string>,
               &IsStringOperatorAnyCaseFind},
              ExpandedStrings::kFirstAndThird),
};

}  // namespace

std::span<const KeywordDecl> StringKeywords() { return kStringKeywords; }

}  // namespace solvix
