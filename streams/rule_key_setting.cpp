/*
 * Fetches the settings text through a bundle, keeps it with its error code in a value whose copies
 * share the text, and parses the rule-file key from it, each step passing on the error of the one
 * before.
 */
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

CRunSettings CRunSettings::Read(const CRuleBundle& bundle) {
  CRunSettings settings;
  WString text;
  settings.m_nError = ReadSettingsText(bundle, &text);
  // Set even after a failed read, because Error() gives m_nError only when m_pText is not null.
  settings.m_pText = std::make_shared<const WString>(std::move(text));
  return settings;
}

const WString& CRunSettings::Text() const {
  // Static, because a reference to it is returned.
  static const WString kNone;
  return m_pText ? *m_pText : kNone;
}

ErrorCode ParseRuleFileKeySetting(const CRunSettings& settings, RuleFileKey* key) {
  if (const ErrorCode error = settings.Error(); error != kErrorSuccess) return error;
  const WString text = ProfileStringFromText(settings.Text(), kRuleKeySection, kRuleKeyName, u"", 256);
  // The default is empty, so an absent key and one without a value end alike.
  if (text.empty()) return kErrorNotFound;
  return ParseRuleFileKey(text, key) ? kErrorSuccess : kErrorBadFormat;
}

ErrorCode LoadRuleFileKey(const CRuleBundle& bundle, RuleFileKey* key) {
  return ParseRuleFileKeySetting(CRunSettings::Read(bundle), key);
}

}  // namespace solvix
