// A standard map keyed by text without case (A-Z folding), for the small
// tables of a report, where the hand-made tables (text_map.h, sealed_map.h)
// would not earn their keep. Its hash is the reader's keyed one
// (text_hash.h): the keys are the report's, and no report may be written
// whose keys share a hash.
#pragma once

#include <cstddef>
#include <unordered_map>

#include "report/text_hash.h"
#include "text/text.h"

namespace solvix {

struct FoldedHash {
  using is_transparent = void;
  const CTextHashKey* pKey = nullptr;
  std::size_t operator()(WStringView text) const {
    return CTextHasher().FinishWith(*pKey, text);
  }
};

struct FoldedEqual {
  using is_transparent = void;
  bool operator()(WStringView a, WStringView b) const { return EqualsNoCase(a, b); }
};

template <typename V>
using FoldedMap = std::unordered_map<WString, V, FoldedHash, FoldedEqual>;

}  // namespace solvix
