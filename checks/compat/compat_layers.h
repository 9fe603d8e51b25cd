// The compatibility-layer settings of known programs: Windows keeps one
// value per program under the Layers key, named by the program's full path,
// whose data names the layers (an older Windows mode, say). Programs of the
// built-in list must run without them.
#pragma once

#include <cstdint>
#include <set>

#include "platform/registry.h"
#include "text/text.h"

namespace solvix {

inline constexpr WStringView kCompatLayersKey =
    u"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";

// Whether a Layers value name is one of the listed programs: its file name
// (the text after the last backslash) is a listed name in any case, or the
// whole name, lower-cased, holds a listed path fragment. The value's data
// plays no part.
class CCompatProgramMatcher {
 public:
  CCompatProgramMatcher();
  bool Matches(WStringView valueName) const;

 private:
  std::set<WString, std::less<>> m_setNames;  // lower case
};

// Looks through the Layers key under `root` in `view` (the key is opened
// for reading and writing) for values of listed programs and, with
// `remove`, deletes exactly those values of that key. True when a value
// matched, whether or not it was deleted; false when none did or the key
// does not open.
bool FindCompatLayerEntries(IRegistry& registry, RegistryRoot root, std::uint32_t view, bool remove);

}  // namespace solvix
