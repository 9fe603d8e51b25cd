// Encoded text lines: the trace log writes them, every line reader decodes them.
//
// An encoded line is the four marker bytes FC FD FE FF followed by ANSI text,
// written with a Base64 variant over our own 64-character alphabet and "?" as
// the padding character. The marker never changes, so every encoded line
// starts with the same four characters (EncodedLinePrefix), which is how the
// readers recognise one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/text.h"

namespace solvix {

// The alphabet, 64 characters, shared by the writer and the readers.
inline constexpr std::string_view kEncodedLineAlphabet =
    "kR7mZq2XvT9bNc4LwH0sYp6GdJ1fE8aUoV3iQx5PgB-eKrC_nMhSlOtWjIuAyFzD";
inline constexpr char kEncodedLinePad = '?';
inline constexpr std::string_view kEncodedLineMarker = "\xFC\xFD\xFE\xFF";

// Three bytes -> four characters, most significant bits first; a last group of
// one byte ends in "??", of two bytes in "?".
std::string EncodeBase64Variant(std::string_view bytes);

// Four characters -> three bytes; a character outside the alphabet counts as 0.
// A trailing "?" shortens the result by one byte, "??" by two. Returns false,
// leaving *bytes empty, when the length is not a multiple of four.
bool DecodeBase64Variant(std::string_view chars, std::string* bytes);

// The encoded form of one trace line (marker + ANSI text), without CR LF.
std::string EncodeTraceLine(std::string_view ansiText);

// The four characters every encoded line begins with.
WStringView EncodedLinePrefix();

// The line readers' rule: when `line` begins with EncodedLinePrefix (with
// case), it is decoded whole and replaced by its text after the marker, read in
// the ANSI code page. Lines whose length is not a multiple of four, that decode
// to nothing, or that are longer than 8191 characters stay as they are.
// Returns true when the line was replaced.
bool DecodeEncodedLine(WString& line);

// The first of those four characters: readers test it before they call
// DecodeEncodedLine, so that the usual line costs no call.
inline constexpr char16_t kEncodedLineFirst = kEncodedLineAlphabet[static_cast<std::uint8_t>(kEncodedLineMarker[0]) >> 2];
inline bool MayBeEncodedLine(WStringView line) { return !line.empty() && line.front() == kEncodedLineFirst; }

}  // namespace solvix
