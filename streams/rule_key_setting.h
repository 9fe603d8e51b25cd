// Where the rule-file key comes from: the settings file of the data folder.
//
// The key text lives in Solvara.ini, section "Rules", key "FileKey"; the
// program and the tools read it from there instead of carrying it in code.
#pragma once

#include <memory>

#include "platform/errors.h"
#include "streams/rule_bundle.h"
#include "streams/secure_stream.h"
#include "text/text.h"

namespace solvix {

inline constexpr char16_t kRuleKeySection[] = u"Rules";
inline constexpr char16_t kRuleKeyName[] = u"FileKey";
inline constexpr WStringView kSettingsFileName = u"Solvara.ini";

// Reads the data folder's settings file once through `bundle` and gives its
// text (by its byte order mark, profile.h). Every reader of the settings goes
// through here at the moment it reads, so that what it takes is what the
// bundle vouches for, never the file as it stands by then.
// kErrorFileNotFound when the file is missing, the file's error when it is
// there but cannot be opened (5 access denied, a folder included),
// kErrorInvalidImageHash when the signed bundle refuses it.
ErrorCode ReadSettingsText(const CRuleBundle& bundle, WString* text);

// The settings file of a run, read once through the bundle when the run is
// set up (the digest checked on those very bytes) and handed down to every
// reader of it: the report reader's labels, check_wmi's messages, the report
// scan's [Path] section. Nothing reads the file again, so a file changed after
// the check is never taken. Immutable; copies share the one text, so engine
// sets on several threads may hold it.
class CRunSettings {
 public:
  // Nothing read: as a missing file (kErrorFileNotFound).
  CRunSettings() = default;
  static CRunSettings Read(const CRuleBundle& bundle);

  // ReadSettingsText's answer when the run was set up.
  ErrorCode Error() const { return m_pText ? m_nError : kErrorFileNotFound; }
  // The text; empty when Error() is not 0.
  const WString& Text() const;

 private:
  ErrorCode m_nError = kErrorFileNotFound;
  std::shared_ptr<const WString> m_pText;
};

// Parses the rule-file key from settings read once. kErrorNotFound when it
// has no key, kErrorBadFormat when the key is not 32 hexadecimal digits, else
// the settings' own error.
ErrorCode ParseRuleFileKeySetting(const CRunSettings& settings, RuleFileKey* key);

// Reads the data folder's settings file once through `bundle` and parses its
// key. kErrorFileNotFound when the file is missing, the file's error when it
// is there but cannot be opened (5 access denied, a folder included),
// kErrorInvalidImageHash when the signed bundle refuses it, kErrorNotFound
// when it has no key, kErrorBadFormat when the key is not 32 hexadecimal
// digits.
ErrorCode LoadRuleFileKey(const CRuleBundle& bundle, RuleFileKey* key);

}  // namespace solvix
