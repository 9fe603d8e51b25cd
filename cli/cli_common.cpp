#include "cli/cli_common.h"

#include "platform/console.h"
#include "platform/system_helpers.h"
#include "streams/rule_key_setting.h"

namespace solvix::cli {

WString ArgPath(const std::string& arg) { return FromUtf8(arg); }

WString ResolveDataFolder(const std::string& option) {
  if (!option.empty()) return TrimRightChars(ArgPath(option), u"\\/");
  return GetModuleFolder() + u"\\Data";
}

bool ResolveRuleFileKey(const std::string& keyText, bool keyOption, const WString& dataFolder, RuleFileKey* key,
                        std::string* message) {
  if (!keyText.empty()) {
    if (ParseRuleFileKey(FromUtf8(keyText), key)) return true;
    *message = "--key must be 32 hexadecimal digits";
    return false;
  }
  const WString ini = dataFolder + u"\\Solvara.ini";
  switch (LoadRuleFileKey(ini, key)) {
    case kErrorSuccess: return true;
    case kErrorFileNotFound:
      *message = "no settings file " + ToUtf8(ini) + (keyOption ? " (give --data DIR or --key)" : " (give --data DIR)");
      return false;
    case kErrorNotFound: *message = ToUtf8(ini) + " has no FileKey in section [Rules]"; return false;
    default: *message = "the FileKey of " + ToUtf8(ini) + " is not 32 hexadecimal digits"; return false;
  }
}

void PrintError(std::string_view message) {
  std::string line = "solvix-cli: ";
  line += message;
  line += '\n';
  WriteStderr(line);
}

std::string DescribeFileError(ErrorCode code, const WString& path) {
  const std::string p = ToUtf8(path);
  switch (code) {
    case kErrorFileNotFound:
    case kErrorPathNotFound: return p + ": no such file";
    case kErrorAccessDenied: return p + ": access denied";
    default: return p + ": cannot be read (error " + std::to_string(code) + ")";
  }
}

}  // namespace solvix::cli
