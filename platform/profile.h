// Settings files in the INI form ("[section]" lines, then "key=value" lines),
// read the way GetPrivateProfileStringW and GetPrivateProfileIntW read them.
//
// Sections and keys are found without regard to case (the first section of the
// name, then the first key in it). Blanks around keys and values are dropped,
// and a value enclosed in a matching pair of double or single quotes loses the
// quotes. Lines starting with ";" are comments; a ";" later on a line is part
// of the value. A file with the UTF-16LE byte order mark is read as UTF-16, one
// with the UTF-8 mark as UTF-8, any other as ANSI text.
//
// On Windows these are the Win32 calls (which look for a path without a folder
// in the Windows folder); elsewhere a reader of the same rules, with paths taken
// as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "text/text.h"

namespace solvix {

// The value of `key` in `section`, or `defaultValue` (without trailing blanks)
// when the file, the section or the key is missing. Like a buffer of
// `bufferChars` characters, the result holds at most bufferChars - 1 of them.
WString ReadProfileString(WStringView path, WStringView section, WStringView key, WStringView defaultValue,
                          std::size_t bufferChars);

// The value of `key` as a number, or `defaultValue` when it is missing or
// empty. The number is read from the value's first 29 characters: leading
// blanks, an optional sign, an optional "0x", "0o" or "0b" base prefix, then
// digits up to the first other character (none: 0); it wraps at 32 bits.
std::uint32_t ReadProfileInt(WStringView path, WStringView section, WStringView key, std::int32_t defaultValue);

// The rules above applied to text already in memory (the portable reader).
WString ProfileStringFromText(WStringView text, WStringView section, WStringView key, WStringView defaultValue,
                              std::size_t bufferChars);
std::uint32_t ProfileIntFromString(WStringView value, std::int32_t defaultValue);
// A settings file's bytes as text, by its byte order mark.
WString DecodeProfileBytes(std::string_view bytes);

// One section of settings text, for many keys read from it: the text is
// gone through once, not once a key. Views into the text, which must outlive
// the object.
class CProfileText {
 public:
  CProfileText(WStringView text, WStringView section);
  // ProfileStringFromText of the text and section given.
  WString String(WStringView key, WStringView defaultValue, std::size_t bufferChars) const;

 private:
  std::vector<std::pair<WStringView, WStringView>> m_values;  // key, raw value; in the order of the lines
};

}  // namespace solvix
