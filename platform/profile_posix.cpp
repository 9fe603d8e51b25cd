/*
 * Reads the settings file afresh on each call and leaves the rules to the portable reader.
 */
#include <string>

#include "platform/file.h"
#include "platform/profile.h"

namespace solvix {

WString ReadProfileString(WStringView path, WStringView section, WStringView key, WStringView defaultValue,
                          std::size_t bufferChars) {
  std::string bytes;
  // An unreadable file becomes empty text, in which no key is found, so the default comes back.
  if (path.empty() || ReadWholeFile(path, &bytes) != kErrorSuccess) bytes.clear();
  return ProfileStringFromText(DecodeProfileBytes(bytes), section, key, defaultValue, bufferChars);
}

std::uint32_t ReadProfileInt(WStringView path, WStringView section, WStringView key, std::int32_t defaultValue) {
  // The empty default lets a missing key reach the numeric default; 30 leaves 29 characters.
  return ProfileIntFromString(ReadProfileString(path, section, key, u"", 30), defaultValue);
}

}  // namespace solvix
