// Standard maps keyed by text without case (A-Z folding), for the small
// tables of a report, where the hand-made tables (text_map.h, sealed_map.h)
// would not earn their keep. Its hash is the reader's keyed one
// (text_hash.h): the keys are the report's, and no report may be written
// whose keys share a hash.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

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

// Values under keys without case, listed in the order their keys came
// first (a report's rows are walked in the report's order).
template <typename V>
class CFoldedList {
 public:
  explicit CFoldedList(const CTextHashKey& key) : m_mapIndex(0, FoldedHash{&key}) {}

  void Clear() {
    m_arrEntries.clear();
    m_mapIndex.clear();
  }
  // The value under `key`, and whether it was added now (a new value is
  // made from nothing).
  std::pair<V*, bool> TryAdd(WStringView key) {
    const auto [found, added] = m_mapIndex.try_emplace(WString(key), m_arrEntries.size());
    if (added) {
      try {
        m_arrEntries.emplace_back(WString(key), V());
      } catch (...) {
        m_mapIndex.erase(found);
        throw;
      }
    }
    return {&m_arrEntries[found->second].second, added};
  }
  const V* Find(WStringView key) const {
    const auto found = m_mapIndex.find(key);
    return found == m_mapIndex.end() ? nullptr : &m_arrEntries[found->second].second;
  }
  // Keys as first added, and their values.
  const std::vector<std::pair<WString, V>>& Entries() const { return m_arrEntries; }

 private:
  std::vector<std::pair<WString, V>> m_arrEntries;
  FoldedMap<std::size_t> m_mapIndex;  // a key's place in m_arrEntries
};

}  // namespace solvix
