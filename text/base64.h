// Base64 over a given alphabet: the standard one for data: URIs, and the
// trace log's own variant (streams/encoded_line.h).
#pragma once

#include <string>
#include <string_view>

namespace solvix {

// The standard alphabet, padded with '='.
inline constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes -> four characters of `alphabet` (64 characters), most
// significant bits first; a last group of one byte ends in two `pad`
// characters, of two bytes in one.
std::string EncodeBase64(std::string_view bytes, std::string_view alphabet, char pad);

}  // namespace solvix
