// Tables that are filled while a report is read and only looked up after.
//
// The large tables of a report (files, registry values) get hundreds of
// thousands of keys, and a hash table that is looked up as each key comes
// meets a cache miss for nearly every row. These tables do not look anything
// up while they are filled: an entry is appended as its row comes, with its
// key's hash beside it, and Seal() then groups the hashes into buckets by
// their top bits in one counting pass, in the order the entries came. A
// lookup reads one bucket (a few hashes, side by side) and compares the keys
// of the entries whose hash is the one asked for.
//
// A key that comes again is kept as the table says (Repeats): the first
// entry under it or the last, as a table that adds or that sets would hold it;
// Seal() drops the others from the buckets.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/file_map.h"
#include "report/text_map.h"
#include "text/text.h"

namespace solvix {

// Which entry a repeated key finds: the first added under it, or the last.
enum class Repeats { kFirstWins, kLastWins };

// Hashes of entries, grouped by bucket once all have come.
class CHashBuckets {
 public:
  void Add(std::uint32_t hash, std::uint32_t index) { m_arrPending.push_back({hash, index}); }
  std::size_t Pending() const { return m_arrPending.size(); }

  // Groups the hashes added by bucket, in the order added, leaving out those
  // `keep` refuses (keep(index) -> bool).
  template <typename Keep>
  void Seal(Keep&& keep) {
    std::size_t count = 0;
    for (const Pair& pair : m_arrPending) count += keep(pair.index) ? 1 : 0;
    // About four hashes a bucket: one or two cache lines a lookup, and the
    // bucket starts cost a byte an entry.
    m_nBits = std::max(1, static_cast<int>(std::bit_width(count)) - 2);
    const std::size_t buckets = std::size_t{1} << m_nBits;
    m_arrStarts.assign(buckets + 1, 0);
    for (const Pair& pair : m_arrPending) {
      if (keep(pair.index)) ++m_arrStarts[Bucket(pair.hash) + 1];
    }
    for (std::size_t b = 0; b < buckets; ++b) m_arrStarts[b + 1] += m_arrStarts[b];
    if (!m_pairs.Allocate(std::max<std::size_t>(count, 1) * sizeof(Pair))) throw std::bad_alloc();
    Pair* pairs = static_cast<Pair*>(m_pairs.Data());
    std::vector<std::uint32_t> next(m_arrStarts.begin(), m_arrStarts.end() - 1);
    for (const Pair& pair : m_arrPending) {
      if (keep(pair.index)) pairs[next[Bucket(pair.hash)]++] = pair;
    }
    m_arrPending.clear();
    m_bSealed = true;
  }
  bool Sealed() const { return m_bSealed; }

  // Calls fn(index) for each entry added with `hash`, in the order added,
  // until fn returns true; true when it did.
  template <typename Fn>
  bool ForEach(std::uint32_t hash, Fn&& fn) const {
    if (!m_bSealed) return false;
    const Pair* pairs = static_cast<const Pair*>(m_pairs.Data());
    const std::size_t b = Bucket(hash);
    for (std::uint32_t i = m_arrStarts[b]; i < m_arrStarts[b + 1]; ++i) {
      if (pairs[i].hash == hash && fn(pairs[i].index)) return true;
    }
    return false;
  }

  // The same for every bucket's entries whose hashes are equal, as runs:
  // fn(const std::uint32_t* indexes, std::size_t count) for each hash that
  // more than one entry has, the indexes in the order added.
  template <typename Fn>
  void ForEachRepeatedHash(Fn&& fn) const {
    if (!m_bSealed) return;
    const Pair* pairs = static_cast<const Pair*>(m_pairs.Data());
    std::vector<std::uint32_t> run;
    for (std::size_t b = 0; b + 1 < m_arrStarts.size(); ++b) {
      const std::uint32_t begin = m_arrStarts[b], end = m_arrStarts[b + 1];
      if (end - begin < 2) continue;
      for (std::uint32_t i = begin; i < end; ++i) {
        // Only the first of each hash in the bucket starts a run.
        bool seen = false;
        for (std::uint32_t j = begin; j < i && !seen; ++j) seen = pairs[j].hash == pairs[i].hash;
        if (seen) continue;
        run.clear();
        for (std::uint32_t j = i; j < end; ++j) {
          if (pairs[j].hash == pairs[i].hash) run.push_back(pairs[j].index);
        }
        if (run.size() > 1) fn(run.data(), run.size());
      }
    }
  }

  void Clear() {
    m_arrPending.clear();
    m_arrStarts.clear();
    m_pairs.Release();
    m_nBits = 1;
    m_bSealed = false;
  }

 private:
  struct Pair {
    std::uint32_t hash;
    std::uint32_t index;
  };
  std::size_t Bucket(std::uint32_t hash) const { return hash >> (32 - m_nBits); }

  CEntryList<Pair> m_arrPending;
  std::vector<std::uint32_t> m_arrStarts;  // per bucket, then the end
  CLargeBlock m_pairs;
  int m_nBits = 1;
  bool m_bSealed = false;
};

// A table from text to V, filled first and sealed, then looked up. Keys are
// matched as CTextMap matches them.
template <typename V, KeyCase kCase = KeyCase::kIgnore>
class CSealedTextMap {
 public:
  using Entry = CTextEntry<V, kCase>;

  explicit CSealedTextMap(Repeats repeats) : m_repeats(repeats) {}
  CSealedTextMap(const CSealedTextMap&) = delete;
  CSealedTextMap& operator=(const CSealedTextMap&) = delete;

  // Appends an entry; returns its index. The key's tail is copied (Add) or
  // kept by the caller until the table is cleared (AddKept); its head is
  // always the caller's (see TextKeyHead). Not after Seal.
  std::size_t Add(const HashedKey& key, V value) { return Append(key, m_arena.Store(key.tail), std::move(value)); }
  std::size_t AddKept(const HashedKey& key, V value) { return Append(key, key.tail, std::move(value)); }
  std::size_t Add(WStringView key, V value) { return Add(HashedKey::Of({}, key), std::move(value)); }

  // Groups the entries' hashes for lookups and drops the repeats of a key.
  void Seal() {
    Seal([](const Entry&) { return true; });
  }
  // The same leaving out the entries `keep` refuses (keep(const Entry&) ->
  // bool): no key finds them, and a repeat of a key finds its first (or
  // last) entry that was kept.
  template <typename Keep>
  void Seal(Keep&& keep) {
    if (m_buckets.Sealed()) return;
    m_arrShadowed.clear();
    m_buckets.Seal([&](std::uint32_t index) {
      if (keep(m_arrEntries[index])) return true;
      Shadow(index);
      return false;
    });
    m_buckets.ForEachRepeatedHash([&](const std::uint32_t* indexes, std::size_t count) {
      // Indexes in the order added: among those of one key, all but the
      // first (or the last) are shadowed.
      for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = i + 1; j < count; ++j) {
          if (IsShadowed(indexes[i]) || IsShadowed(indexes[j])) continue;
          const Entry& a = m_arrEntries[indexes[i]];
          const Entry& b = m_arrEntries[indexes[j]];
          if (!a.KeyMatches(b.Head(), b.Tail())) continue;
          Shadow(m_repeats == Repeats::kFirstWins ? indexes[j] : indexes[i]);
        }
      }
    });
  }
  bool Sealed() const { return m_buckets.Sealed(); }

  // The value under `key`; nullptr when there is none or before Seal.
  const V* Find(WStringView key) const {
    const std::size_t i = FindIndex(key, HashedKey::Of({}, key).hash);
    return i == kNone ? nullptr : &m_arrEntries[i].value;
  }
  // The index of the entry `key` finds, or kNone.
  std::size_t FindIndex(WStringView key, std::uint32_t hash) const {
    std::size_t found = kNone;
    m_buckets.ForEach(hash, [&](std::uint32_t index) {
      if (IsShadowed(index) || !m_arrEntries[index].KeyEquals(key)) return false;
      found = index;
      return true;
    });
    return found;
  }
  // Whether the entry is the one its key finds (after Seal).
  bool IsFound(std::size_t index) const { return !IsShadowed(index); }

  std::size_t Size() const { return m_arrEntries.size(); }
  bool Empty() const { return m_arrEntries.empty(); }
  const Entry& operator[](std::size_t index) const { return m_arrEntries[index]; }
  V& ValueAt(std::size_t index) { return m_arrEntries[index].value; }
  // Entries in the order added, repeats included (see IsFound).
  const CEntryList<Entry>& Entries() const { return m_arrEntries; }

  void Clear() {
    m_arrEntries.clear();
    m_buckets.Clear();
    m_arrShadowed.clear();
    m_arena.Clear();
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

 private:
  std::size_t Append(const HashedKey& key, WStringView tail, V value) {
    const std::size_t index = m_arrEntries.size();
    m_arrEntries.push_back(Entry(key.head, tail, std::move(value)));
    m_buckets.Add(key.hash, static_cast<std::uint32_t>(index));
    return index;
  }
  bool IsShadowed(std::size_t index) const { return index < m_arrShadowed.size() && m_arrShadowed[index]; }
  void Shadow(std::size_t index) {
    if (m_arrShadowed.size() <= index) m_arrShadowed.resize(m_arrEntries.size());
    m_arrShadowed[index] = true;
  }

  Repeats m_repeats;
  CEntryList<Entry> m_arrEntries;
  CHashBuckets m_buckets;
  std::vector<bool> m_arrShadowed;  // empty while no key came twice
  CTextArena m_arena;
};

// A second key over the entries of a sealed table, taken from each entry by
// KeyOf (WStringView(const Entry&)): a name over a table of paths, say. Only
// entries their own table finds are indexed, and of several with one key the
// first added is found.
template <typename Owner, typename KeyOf>
class CSealedIndex {
 public:
  explicit CSealedIndex(KeyOf keyOf = {}) : m_keyOf(keyOf) {}

  // Notes the owner's entry `index` under the hash of its key
  // (HashedKey::Of({}, key).hash). Not after Seal.
  void Add(std::uint32_t hash, std::size_t index) { m_buckets.Add(hash, static_cast<std::uint32_t>(index)); }

  // After the owner's Seal.
  void Seal(const Owner& owner) {
    if (m_buckets.Sealed()) return;
    m_buckets.Seal([&](std::uint32_t index) { return owner.IsFound(index); });
  }

  // The owner's entry under `key`, or nullptr.
  const typename Owner::Entry* Find(const Owner& owner, WStringView key) const {
    const typename Owner::Entry* found = nullptr;
    m_buckets.ForEach(HashedKey::Of({}, key).hash, [&](std::uint32_t index) {
      const typename Owner::Entry& entry = owner[index];
      if (!SameText(m_keyOf(entry), key)) return false;
      found = &entry;
      return true;
    });
    return found;
  }

  void Clear() { m_buckets.Clear(); }

 private:
  KeyOf m_keyOf;
  CHashBuckets m_buckets;
};

}  // namespace solvix
