#include "streams/rule_key_setting.h"

#include "platform/file.h"
#include "platform/profile.h"

namespace solvix {

ErrorCode LoadRuleFileKey(WStringView iniPath, RuleFileKey* key) {
  // The settings reader answers a missing file with the default; tell the two apart.
  CFile probe;
  if (probe.Open(iniPath, FileAccess::kRead) != kErrorSuccess) return kErrorFileNotFound;
  probe.Close();
  const WString text = ReadProfileString(iniPath, kRuleKeySection, kRuleKeyName, u"", 256);
  if (text.empty()) return kErrorNotFound;
  return ParseRuleFileKey(text, key) ? kErrorSuccess : kErrorBadFormat;
}

}  // namespace solvix
