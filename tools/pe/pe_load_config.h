// The load configuration of a Windows program, as its file holds it.
//
// The loader takes DependentLoadFlags from the image's load configuration as
// the search for every DLL that the program's imports pull in before its
// first line runs (uxtheme.dll, version.dll ...); with
// LOAD_LIBRARY_SEARCH_SYSTEM32 they come from System32, never from the
// program's own folder. GNU ld (2.40) does not fill the load-config data
// directory from a `_load_config_used` of the program's own, so the build
// points it there after linking: the structure sits in a section of its own,
// and this code writes that section's address and the structure's size into
// the directory. Plain bytes in, plain bytes out: no OS call, so it runs in
// the build on Linux and is tested there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace solvix::pe {

inline constexpr std::uint16_t kLoadLibrarySearchSystem32 = 0x800;
// Where the programs keep their load configuration.
inline constexpr std::string_view kLoadConfigSection = ".lcfg";

struct LoadConfigFacts {
  bool bPe32Plus = false;             // a 64-bit image
  std::uint32_t nRva = 0;             // the directory's address (0: none)
  std::uint32_t nDirectorySize = 0;   // the size the directory gives
  std::uint32_t nStructSize = 0;      // the structure's own Size field
  std::uint16_t nDependentLoadFlags = 0;
};

// Points the load-config directory of `image` at the start of `section`,
// with the size of the structure there (its first four bytes; for a 32-bit
// image 64, the size Windows XP's loader requires of the directory). False
// with a reason in *error for a file that is no PE image, has no such
// section, or whose structure does not reach DependentLoadFlags.
bool PointLoadConfigAtSection(std::string* image, std::string_view section, std::string* error);

// What the image's load-config directory holds. False with a reason in
// *error for a file that is no PE image or whose directory points outside
// its sections; an image without the directory gives nRva 0.
bool ReadLoadConfig(std::string_view image, LoadConfigFacts* facts, std::string* error);

}  // namespace solvix::pe
