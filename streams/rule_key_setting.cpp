#include "streams/rule_key_setting.h"

#include "platform/profile.h"

namespace solvix {

ErrorCode ReadSettingsText(const CRuleBundle& bundle, WString* text) {
  text->clear();
  std::string bytes;
  const BundleCheck read = bundle.Read(kSettingsFileName, &bytes);
  switch (read.eProblem) {
    case BundleProblem::kNone: break;
    case BundleProblem::kMissingFile: return kErrorFileNotFound;
    // A settings file that is there but cannot be read (access denied, a
    // folder, a loop of links) says so.
    case BundleProblem::kUnreadable: return read.nError != kErrorSuccess ? read.nError : kErrorReadFault;
    default: return kErrorInvalidImageHash;
  }
  *text = DecodeProfileBytes(bytes);
  return kErrorSuccess;
}

ErrorCode LoadRuleFileKey(const CRuleBundle& bundle, RuleFileKey* key) {
  WString settings;
  if (const ErrorCode error = ReadSettingsText(bundle, &settings); error != kErrorSuccess) return error;
  const WString text = ProfileStringFromText(settings, kRuleKeySection, kRuleKeyName, u"", 256);
  if (text.empty()) return kErrorNotFound;
  return ParseRuleFileKey(text, key) ? kErrorSuccess : kErrorBadFormat;
}

}  // namespace solvix
