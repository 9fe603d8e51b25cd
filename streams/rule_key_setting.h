// Where the rule-file key comes from: the settings file of the data folder.
//
// The key text lives in Solvara.ini, section "Rules", key "FileKey"; the
// program and the tools read it from there instead of carrying it in code.
#pragma once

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

// Reads the data folder's settings file once through `bundle` and parses its
// key. kErrorFileNotFound when the file is missing, the file's error when it
// is there but cannot be opened (5 access denied, a folder included),
// kErrorInvalidImageHash when the signed bundle refuses it, kErrorNotFound
// when it has no key, kErrorBadFormat when the key is not 32 hexadecimal
// digits.
ErrorCode LoadRuleFileKey(const CRuleBundle& bundle, RuleFileKey* key);

}  // namespace solvix
