/*
 * Turns command-line arguments and file bytes into program text, finds the data folder and the
 * rule-file key, and words errors for the user. Text is UTF-16 inside and UTF-8 at the edges, so
 * paths and messages pass through FromUtf8 and ToUtf8 here. Functions that can fail return false
 * and fill *message, which callers can hand to PrintError; that makes control characters visible
 * before anything reaches stderr.
 */
#include "cli/cli_common.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/file.h"
#include "platform/path_info.h"
#include "platform/system_helpers.h"
#include "streams/rule_key_setting.h"

namespace solvix::cli {

WString ArgPath(const std::string& arg) { return FromUtf8(arg); }

WString Utf16ToText(const std::uint8_t* bytes, std::size_t size, bool littleEndian) {
  WString text;
  text.reserve(size / 2);
  // Steps over whole pairs only: an odd last byte is dropped, so 5 bytes give 2 units.
  // DecodePlainText refuses odd sizes before it calls this.
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const std::uint8_t lo = bytes[i + (littleEndian ? 0 : 1)];
    const std::uint8_t hi = bytes[i + (littleEndian ? 1 : 0)];
    text.push_back(static_cast<char16_t>(lo | (hi << 8)));
  }
  return text;
}

bool DecodePlainText(const std::string& bytes, WString* text, std::string* message) {
  auto utf16 = [&](bool littleEndian) {
    // The mark itself takes two bytes, so an odd total means that the text behind it ends in half
    // a unit.
    if (bytes.size() % 2 != 0) {
      *message = "UTF-16 text with an odd number of bytes";
      return false;
    }
    *text = Utf16ToText(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 2, bytes.size() - 2, littleEndian);
    return true;
  };
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return utf16(true);
  if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') return utf16(false);
  std::string_view utf8 = bytes;
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  *text = FromUtf8(utf8);
  // The round trip is the validity check: bytes that do not come back unchanged are refused. *text
  // has already been overwritten by then.
  if (ToUtf8(*text) != utf8) {
    *message = "the text is neither UTF-8 nor UTF-16 with a byte order mark";
    return false;
  }
  return true;
}



WString ResolveDataFolder(const std::string& option) {
  // Trailing separators go, so that a name joined on with its own "\\" does not follow a second
  // one.
  if (!option.empty()) return TrimRightChars(ArgPath(option), u"\\/");
  return GetModuleFolder() + u"\\Data";
}

bool ResolveRuleFileKey(const std::string& keyText, bool keyOption, const CRuleBundle& bundle, RuleFileKey* key,
                        std::string* message) {
  // Reads the settings even when keyText makes them unnecessary; a caller that already holds them
  // uses the other overload.
  return ResolveRuleFileKey(keyText, keyOption, bundle, CRunSettings::Read(bundle), key, message);
}

bool ResolveRuleFileKey(const std::string& keyText, bool keyOption, const CRuleBundle& bundle, const CRunSettings& settings,
                        RuleFileKey* key, std::string* message) {
  // A key that was given but is malformed is an error, with no falling back to the settings file.
  if (!keyText.empty()) {
    if (ParseRuleFileKey(FromUtf8(keyText), key)) return true;
    *message = "--key must be 32 hexadecimal digits";
    return false;
  }
  // Serves the messages only; the key itself comes out of `settings`.
  const WString ini = bundle.Folder() + u"\\" + WString(kSettingsFileName);
  switch (const ErrorCode error = ParseRuleFileKeySetting(settings, key)) {
    case kErrorSuccess: return true;
    case kErrorFileNotFound:
    case kErrorPathNotFound:
      *message = "no settings file " + ShownPath(ini) + (keyOption ? " (give --data DIR or --key)" : " (give --data DIR)");
      return false;
    case kErrorNotFound: *message = ShownPath(ini) + " has no FileKey in section [Rules]"; return false;
    case kErrorBadFormat: *message = "the FileKey of " + ShownPath(ini) + " is not 32 hexadecimal digits"; return false;
    case kErrorInvalidImageHash: *message = ShownPath(ini) + " does not match the signed manifest"; return false;
    default: *message = DescribeFileError(error, ini); return false;
  }
}

std::string ShownPath(WStringView path) { return ToUtf8(DisplayPath(path)); }

WString ShowControls(WStringView text) {
  const auto isControl = [](char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); };
  if (std::none_of(text.begin(), text.end(), isControl)) return WString(text);
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  WString shown;
  shown.reserve(text.size() + 16);
  for (const char16_t c : text) {
    if (!isControl(c)) {
      shown.push_back(c);
      continue;
    }
    // Control characters end at 0x9F, so two hexadecimal digits are enough: an escape character
    // comes out as \x1B and a line feed as \x0A.
    shown += u"\\x";
    shown.push_back(kHex[c >> 4]);
    shown.push_back(kHex[c & 0xF]);
  }
  return shown;
}

void PrintError(std::string_view message) {
  std::string line = "solvix-cli: ";
  line += ToUtf8(ShowControls(FromUtf8(message)));
  // Added after ShowControls, which would otherwise print the line's own end as \x0A.
  line += '\n';
  WriteStderr(line);
}

std::string DescribeFileError(ErrorCode code, const WString& path) {
  const std::string p = ShownPath(path);
  switch (code) {
    case kErrorFileNotFound:
    case kErrorPathNotFound:
    case kErrorNotFound: return p + ": no such file";
    case kErrorAccessDenied: return p + ": access denied";
    case kErrorBadFileType: return p + ": not a regular file (a pipe, a device or a socket)";
    case kErrorCantResolveFilename: return p + ": too many levels of symbolic links";
    case kErrorNotEnoughMemory: return p + ": out of memory while it was read";
    // The shift by 20 turns bytes into MB. The limit named is that of whole-file reads, so a
    // caller with a limit of its own must word this case itself.
    case kErrorFileTooLarge: return p + ": larger than " + std::to_string(kMaxWholeFileBytes >> 20) + " MB, more than such a file may hold";
    default: return p + ": cannot be read (error " + std::to_string(code) + ")";
  }
}

}  // namespace solvix::cli
