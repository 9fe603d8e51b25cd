#include "streams/rule_key_setting.h"

#include "platform/file.h"
#include "platform/profile.h"

namespace solvix {

ErrorCode LoadRuleFileKey(WStringView iniPath, RuleFileKey* key) {
  // The settings reader answers a missing file with the default; tell the two apart.
  CFile probe;
  const ErrorCode opened = probe.Open(iniPath, FileAccess::kRead);
  if (opened == kErrorFileNotFound || opened == kErrorPathNotFound || opened == kErrorInvalidName) {
    return kErrorFileNotFound;
  }
  // A settings file that is there but cannot be read (access denied, a
  // folder, a loop of links) says so.
  if (opened != kErrorSuccess) return opened;
  probe.Close();
  const WString text = ReadProfileString(iniPath, kRuleKeySection, kRuleKeyName, u"", 256);
  if (text.empty()) return kErrorNotFound;
  return ParseRuleFileKey(text, key) ? kErrorSuccess : kErrorBadFormat;
}

}  // namespace solvix
