// The program's load configuration. Windows loads the DLLs that the
// program's imports pull in (uxtheme.dll, version.dll ...) before the
// program's first line runs, and would look for them in the program's own
// folder first, which for this elevated program is usually a Downloads
// folder any user can fill. DependentLoadFlags makes the loader take them
// from System32 alone, before RestrictDllSearchToSystem32 can say so.
//
// MinGW's header still calls DependentLoadFlags "Reserved1". The structure
// sits in a section of its own, which the build names in the image's
// load-config directory after linking (tools/pe): GNU ld does not do that
// for `_load_config_used` itself.
#include <windows.h>

namespace {

constexpr IMAGE_LOAD_CONFIG_DIRECTORY MakeLoadConfig() {
  IMAGE_LOAD_CONFIG_DIRECTORY config{};
  config.Size = sizeof config;
  config.Reserved1 = LOAD_LIBRARY_SEARCH_SYSTEM32;  // DependentLoadFlags
  return config;
}

}  // namespace

// The loader reads the bytes as the file holds them: constant data
// (constinit), no initialiser that runs.
extern "C" __attribute__((section(".lcfg"), used)) constinit const IMAGE_LOAD_CONFIG_DIRECTORY _load_config_used =
    MakeLoadConfig();
