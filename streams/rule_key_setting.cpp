#include "streams/rule_key_setting.h"

#include "platform/profile.h"

namespace solvix {

ErrorCode ReadSettingsText(const CRuleBundle& bundle, WString* text) {
  text->clear();
  std::string bytes;
  // A settings file that is there but cannot be read (access denied, a
  // folder, a loop of links) says so.
  if (const ErrorCode error = bundle.Read(kSettingsFileName, &bytes).ReadError(); error != kErrorSuccess) return error;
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
