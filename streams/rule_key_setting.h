// Where the rule-file key comes from: the settings file of the data folder.
//
// The key text lives in Solvara.ini, section "Rules", key "FileKey"; the
// program and the tools read it from there instead of carrying it in code.
#pragma once

#include "platform/errors.h"
#include "streams/secure_stream.h"
#include "text/text.h"

namespace solvix {

inline constexpr char16_t kRuleKeySection[] = u"Rules";
inline constexpr char16_t kRuleKeyName[] = u"FileKey";

// Reads and parses the key of the settings file `iniPath`. kErrorFileNotFound
// when the file is missing, the file's error when it is there but cannot be
// opened (5 access denied, a folder included), kErrorNotFound when it has no
// key, kErrorBadFormat when the key is not 32 hexadecimal digits.
ErrorCode LoadRuleFileKey(WStringView iniPath, RuleFileKey* key);

}  // namespace solvix
