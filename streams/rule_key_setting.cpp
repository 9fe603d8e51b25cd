#include "streams/rule_key_setting.h"

#include "platform/profile.h"

namespace solvix {

ErrorCode LoadRuleFileKey(const CRuleBundle& bundle, RuleFileKey* key) {
  std::string bytes;
  switch (bundle.Read(kSettingsFileName, &bytes).eProblem) {
    case BundleProblem::kNone: break;
    case BundleProblem::kMissingFile: return kErrorFileNotFound;
    case BundleProblem::kUnreadable: return kErrorReadFault;
    default: return kErrorAccessDenied;
  }
  const WString text =
      ProfileStringFromText(DecodeProfileBytes(bytes), kRuleKeySection, kRuleKeyName, u"", 256);
  if (text.empty()) return kErrorNotFound;
  return ParseRuleFileKey(text, key) ? kErrorSuccess : kErrorBadFormat;
}

}  // namespace solvix
