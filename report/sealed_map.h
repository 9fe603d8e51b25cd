// Tables that are filled while a report is read and only looked up after.
//
// The large tables of a report (files, registry values) get hundreds of
// thousands of keys, and a hash table that is looked up as each key comes
// meets a cache miss for nearly every row. These tables do not look anything
// up while they are filled: an entry is appended as its row comes, with its
// key's hash beside it, and Seal() then groups the hashes into buckets by
// their top bits, in place. A lookup reads one bucket (a few hashes, side by
// side) and compares the keys of the entries whose hash is the one asked for.
//
// A key that comes again is kept as the table says (Repeats): the first
// entry under it or the last, as a table that adds or that sets would hold it;
// Seal() marks the others, and no lookup finds them.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "report/kept_text.h"
#include "report/text_map.h"
#include "text/text.h"

namespace solvix {

// Which entry a repeated key finds: the first added under it, or the last.
enum class Repeats { kFirstWins, kLastWins };

// Hashes of entries, grouped by bucket once all have come. The grouping
// moves the (hash, entry) pairs within the list they were added to, so a
// table's hashes take eight bytes an entry at every moment; within a bucket
// the pairs are in no particular order.
class CHashBuckets {
 public:
  // `pool`, when given, must be cleared with or after the buckets.
  explicit CHashBuckets(CPagePool* pool = nullptr) : m_arrPairs(pool) {}

  void Add(std::uint32_t hash, std::uint32_t index) { m_arrPairs.push_back({hash, index}); }

  // Groups the hashes added by bucket, leaving out those `keep` refuses
  // (keep(index) -> bool).
  template <typename Keep>
  void Seal(Keep&& keep) {
    const std::size_t count = m_arrPairs.size();
    // Four to eight hashes a bucket: one or two cache lines a lookup, and
    // the bucket starts cost half a byte an entry.
    m_nBits = std::max(1, static_cast<int>(std::bit_width(count)) - 3);
    const std::size_t buckets = std::size_t{1} << m_nBits;
    m_arrStarts.assign(buckets + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
      Pair& pair = m_arrPairs[i];
      if (!keep(pair.index)) pair.index = kLeftOut;
      ++m_arrStarts[Bucket(pair.hash) + 1];
    }
    for (std::size_t b = 0; b < buckets; ++b) m_arrStarts[b + 1] += m_arrStarts[b];
    // Two passes that each stay within the processor's caches: the pairs
    // are swapped into place by their top bits only (at most 256 regions,
    // each filled from its start, so the places written next are few), then
    // each region, small now, is spread over its buckets through a copy.
    const int coarseBits = std::min(m_nBits, 8);
    const int fineBits = m_nBits - coarseBits;
    const std::size_t regions = std::size_t{1} << coarseBits;
    const auto regionStart = [&](std::size_t r) { return m_arrStarts[r << fineBits]; };
    std::vector<std::uint32_t> next(regions);
    for (std::size_t r = 0; r < regions; ++r) next[r] = regionStart(r);
    for (std::size_t r = 0; r < regions; ++r) {
      const std::uint32_t end = regionStart(r + 1);
      while (next[r] < end) {
        Pair& pair = m_arrPairs[next[r]];
        const std::size_t home = Bucket(pair.hash) >> fineBits;
        if (home == r) {
          ++next[r];
        } else {
          std::swap(pair, m_arrPairs[next[home]++]);
        }
      }
    }
    if (fineBits > 0) {
      std::vector<Pair> region;
      std::vector<std::uint32_t> place;
      for (std::size_t r = 0; r < regions; ++r) {
        const std::uint32_t begin = regionStart(r), end = regionStart(r + 1);
        region.clear();
        for (std::uint32_t i = begin; i < end; ++i) region.push_back(m_arrPairs[i]);
        place.assign(m_arrStarts.begin() + static_cast<std::ptrdiff_t>(r << fineBits),
                     m_arrStarts.begin() + static_cast<std::ptrdiff_t>((r + 1) << fineBits));
        const std::size_t first = r << fineBits;
        for (const Pair& pair : region) m_arrPairs[place[Bucket(pair.hash) - first]++] = pair;
      }
    }
  }
  // Sealed: the bucket starts are there.
  bool Sealed() const { return !m_arrStarts.empty(); }

  // Calls fn(index) for each entry kept with `hash`, in no particular order,
  // until fn returns true; true when it did.
  template <typename Fn>
  bool ForEach(std::uint32_t hash, Fn&& fn) const {
    if (!Sealed()) return false;
    const std::size_t b = Bucket(hash);
    for (std::uint32_t i = m_arrStarts[b]; i < m_arrStarts[b + 1]; ++i) {
      const Pair& pair = m_arrPairs[i];
      if (pair.hash == hash && pair.index != kLeftOut && fn(pair.index)) return true;
    }
    return false;
  }

  // Calls fn(indexes, count) for each hash that more than one kept entry
  // has, with those entries' indexes in no particular order. A bucket of a
  // few hashes is walked pair by pair; a larger one (many entries of one hash)
  // is sorted first, so that no bucket costs more than its sorting.
  template <typename Fn>
  void ForEachRepeatedHash(Fn&& fn) const {
    if (!Sealed()) return;
    std::vector<std::uint32_t> run;
    std::vector<Pair> sorted;
    for (std::size_t b = 0; b + 1 < m_arrStarts.size(); ++b) {
      const std::uint32_t begin = m_arrStarts[b], end = m_arrStarts[b + 1];
      if (end - begin < 2) continue;
      if (end - begin > kSmallBucket) {
        sorted.clear();
        for (std::uint32_t i = begin; i < end; ++i) {
          if (m_arrPairs[i].index != kLeftOut) sorted.push_back(m_arrPairs[i]);
        }
        std::sort(sorted.begin(), sorted.end(),
                  [](const Pair& a, const Pair& b) { return a.hash != b.hash ? a.hash < b.hash : a.index < b.index; });
        for (std::size_t i = 0; i < sorted.size();) {
          std::size_t j = i;
          run.clear();
          for (; j < sorted.size() && sorted[j].hash == sorted[i].hash; ++j) run.push_back(sorted[j].index);
          if (run.size() > 1) fn(run.data(), run.size());
          i = j;
        }
        continue;
      }
      for (std::uint32_t i = begin; i < end; ++i) {
        const Pair& first = m_arrPairs[i];
        if (first.index == kLeftOut) continue;
        // Only the first of each hash in the bucket starts a run.
        bool seen = false;
        for (std::uint32_t j = begin; j < i && !seen; ++j) {
          seen = m_arrPairs[j].hash == first.hash && m_arrPairs[j].index != kLeftOut;
        }
        if (seen) continue;
        run.clear();
        for (std::uint32_t j = i; j < end; ++j) {
          if (m_arrPairs[j].hash == first.hash && m_arrPairs[j].index != kLeftOut) run.push_back(m_arrPairs[j].index);
        }
        if (run.size() > 1) fn(run.data(), run.size());
      }
    }
  }

  void Clear() {
    m_arrPairs.clear();
    m_arrStarts.clear();
    m_nBits = 1;
  }

 private:
  struct Pair {
    std::uint32_t hash;
    std::uint32_t index;
  };
  static constexpr std::uint32_t kLeftOut = 0xFFFFFFFFu;
  // The most entries a bucket has that is walked pair by pair (a bucket holds
  // four to eight when the hashes spread).
  static constexpr std::uint32_t kSmallBucket = 16;
  std::size_t Bucket(std::uint32_t hash) const { return hash >> (32 - m_nBits); }

  CEntryList<Pair> m_arrPairs;
  std::vector<std::uint32_t> m_arrStarts;  // per bucket, then the end
  int m_nBits = 1;
};

// The heads that the keys of sealed tables share (a folder, a registry key),
// each over text kept elsewhere (the report's own line, say; see CKeptText)
// and joined to its tails by a backslash or directly. An entry names its
// head by a 32-bit id, not by a view of its text.
class CKeyHeads {
 public:
  // A head as a table's keys take it: its id and its text and separator
  // folded for the hash, to which each tail is added.
  struct Head {
    std::uint32_t id = 0;  // 0: no head
    CTextHasher hasher;
  };

  // Heads are hashed under `key`; `bytes` converts heads kept as bytes
  // (nullptr: none are).
  explicit CKeyHeads(const CTextHashKey& key, CPagePool* pool = nullptr, const KeptByteTable* bytes = nullptr)
      : m_pKey(&key), m_pBytes(bytes), m_arrHeads(pool) {}

  // Adds a head over `text`, kept as `kept` until Clear (by default `text`
  // itself); with `separator` a backslash comes between it and each tail.
  Head Add(WStringView text, CKeptText kept, bool separator) {
    m_arrHeads.push_back(Text{kept, separator});
    Head head{static_cast<std::uint32_t>(m_arrHeads.size()), CTextHasher(*m_pKey)};
    head.hasher.Add(text);
    if (separator) head.hasher.AddUnit(u'\\');
    return head;
  }
  Head Add(WStringView kept, bool separator) { return Add(kept, CKeptText::Units(kept), separator); }
  // The text of head `id` (not 0; a text it has to convert goes into
  // *scratch) and whether a backslash follows it.
  WStringView TextOf(std::uint32_t id, WString* scratch) const {
    return m_arrHeads[id - 1].text.Text(m_pBytes, scratch);
  }
  bool SeparatorOf(std::uint32_t id) const { return m_arrHeads[id - 1].bSeparator; }

  void Clear() { m_arrHeads.clear(); }

 private:
  struct Text {
    CKeptText text;
    bool bSeparator;
  };
  const CTextHashKey* m_pKey;
  const KeptByteTable* m_pBytes;
  CEntryList<Text> m_arrHeads;
};

// A key of a sealed table: a head (see CKeyHeads; 0 for none), a tail and the
// hash of the whole under the tables' key.
struct SealedKey {
  std::uint32_t headId = 0;
  WStringView tail;
  std::uint32_t hash = 0;

  static SealedKey Of(const CTextHashKey& key, const CKeyHeads::Head& head, WStringView tail) {
    return {head.id, tail, head.hasher.FinishWith(key, tail)};
  }
  static SealedKey Of(const CTextHashKey& key, WStringView whole) {
    return {0, whole, CTextHasher().FinishWith(key, whole)};
  }
};

// The lookups of a sealed table over keys that the table keeps its own way:
// `keys` gives each entry's head id (0 for none) and tail by its index,
// keys.HeadId(i) and keys.Tail(i, scratch) (a tail it has to make goes into
// *scratch). Keys are matched without case, as CTextMap matches them.
template <typename Keys>
class CSealedLookup {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // `key` is the hash's key; `heads` are those the keys name (nullptr when
  // none do); `pool` as for CHashBuckets.
  CSealedLookup(const Keys* keys, const CTextHashKey& key, const CKeyHeads* heads, Repeats repeats, CPagePool* pool)
      : m_pKeys(keys), m_pKey(&key), m_pHeads(heads), m_repeats(repeats), m_buckets(pool) {}

  // Notes entry `index` under its key's hash. Not after Seal.
  void Add(std::uint32_t hash, std::size_t index) { m_buckets.Add(hash, static_cast<std::uint32_t>(index)); }

  // Groups the hashes for lookups and shadows the repeats of a key.
  void Seal() {
    if (m_buckets.Sealed()) return;
    m_arrShadowed.clear();
    m_buckets.Seal([](std::uint32_t) { return true; });
    std::vector<RunKey> sorted;
    m_buckets.ForEachRepeatedHash([&](const std::uint32_t* indexes, std::size_t count) {
      if (count > kPairwise) {
        ShadowSorted(indexes, count, &sorted);
        return;
      }
      // Of two entries with one key the later (or the earlier) is shadowed:
      // the first (or the last) added wins every comparison and stays.
      for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = i + 1; j < count && !IsShadowed(indexes[i]); ++j) {
          if (IsShadowed(indexes[j]) || !SameKeys(indexes[i], indexes[j])) continue;
          const bool laterLoses = m_repeats == Repeats::kFirstWins;
          Shadow((indexes[i] < indexes[j]) == laterLoses ? indexes[j] : indexes[i]);
        }
      }
    });
  }
  bool Sealed() const { return m_buckets.Sealed(); }

  // The index of the entry `key` finds (`hash` its hash), or kNone; kNone
  // before Seal.
  std::size_t Find(WStringView key) const { return Find(key, SealedKey::Of(*m_pKey, key).hash); }
  std::size_t Find(WStringView key, std::uint32_t hash) const {
    std::size_t found = kNone;
    m_buckets.ForEach(hash, [&](std::uint32_t index) {
      if (IsShadowed(index) || !KeyEquals(index, key)) return false;
      found = index;
      return true;
    });
    return found;
  }
  // Whether the entry is the one its key finds (after Seal).
  bool IsFound(std::size_t index) const { return !IsShadowed(index); }

  // The whole key of an entry.
  WString KeyOf(std::size_t index) const {
    WString key;
    if (const std::uint32_t head = m_pKeys->HeadId(index); head != 0) {
      WString scratch;
      key.assign(m_pHeads->TextOf(head, &scratch));
      if (m_pHeads->SeparatorOf(head)) key.push_back(u'\\');
    }
    WString scratch;
    key.append(m_pKeys->Tail(index, &scratch));
    return key;
  }

  void Clear() {
    m_buckets.Clear();
    m_arrShadowed.clear();
  }

 private:
  // Whether the entry's key is `key`, without case.
  bool KeyEquals(std::size_t index, WStringView key) const {
    WString scratch;
    const WStringView tail = m_pKeys->Tail(index, &scratch);
    if (const std::uint32_t headId = m_pKeys->HeadId(index); headId != 0) {
      WString headScratch;
      const WStringView head = m_pHeads->TextOf(headId, &headScratch);
      const bool separator = m_pHeads->SeparatorOf(headId);
      if (key.size() != head.size() + (separator ? 1 : 0) + tail.size() || !SameText(key.substr(0, head.size()), head)) {
        return false;
      }
      key.remove_prefix(head.size());
      if (separator) {
        if (key[0] != u'\\') return false;
        key.remove_prefix(1);
      }
    }
    return SameText(key, tail);
  }
  bool SameKeys(std::size_t a, std::size_t b) const {
    // Keys under one head compare by their tails; others (a key listed
    // twice in a report has two heads of one text) whole.
    if (m_pKeys->HeadId(a) == m_pKeys->HeadId(b)) {
      WString scratchA, scratchB;
      return SameText(m_pKeys->Tail(a, &scratchA), m_pKeys->Tail(b, &scratchB));
    }
    return KeyEquals(a, KeyOf(b));
  }
  // Many entries of one hash: their keys are sorted, so that the repeats of a
  // key come side by side, in time in proportion to count log count rather
  // than to the count's square. Each head is folded once for the run, and
  // keys under one head are ordered by their tails alone.
  struct RunKey {
    std::uint32_t headId;
    WStringView head;  // folded, with its separator
    WString tail;      // folded
    std::uint32_t index;
  };
  void ShadowSorted(const std::uint32_t* indexes, std::size_t count, std::vector<RunKey>* sorted) {
    std::unordered_map<std::uint32_t, WString> heads;
    sorted->clear();
    WString scratch;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t headId = m_pKeys->HeadId(indexes[i]);
      WStringView head;
      if (headId != 0) {
        auto [it, added] = heads.try_emplace(headId);
        if (added) {
          WString headScratch;
          it->second = ToLower(m_pHeads->TextOf(headId, &headScratch));
          if (m_pHeads->SeparatorOf(headId)) it->second.push_back(u'\\');
        }
        head = it->second;
      }
      sorted->push_back({headId, head, ToLower(m_pKeys->Tail(indexes[i], &scratch)), indexes[i]});
    }
    // The order of the whole keys: under one head, of the tails; else piece
    // by piece, up to the first unit that differs.
    const auto compare = [](const RunKey& a, const RunKey& b) {
      if (a.headId == b.headId) return a.tail.compare(b.tail);
      WStringView a1 = a.head, a2 = a.tail, b1 = b.head, b2 = b.tail;
      while (true) {
        if (a1.empty()) std::swap(a1, a2);
        if (b1.empty()) std::swap(b1, b2);
        if (a1.empty() || b1.empty()) return a1.empty() == b1.empty() ? 0 : (a1.empty() ? -1 : 1);
        const std::size_t n = std::min(a1.size(), b1.size());
        if (const int c = a1.substr(0, n).compare(b1.substr(0, n)); c != 0) return c;
        a1.remove_prefix(n);
        b1.remove_prefix(n);
      }
    };
    const auto less = [&compare](const RunKey& a, const RunKey& b) {
      const int c = compare(a, b);
      return c != 0 ? c < 0 : a.index < b.index;
    };
    const auto same = [&compare](const RunKey& a, const RunKey& b) { return compare(a, b) == 0; };
    std::sort(sorted->begin(), sorted->end(), less);
    for (std::size_t i = 0; i < sorted->size();) {
      std::size_t j = i + 1;
      while (j < sorted->size() && same((*sorted)[i], (*sorted)[j])) ++j;
      // Equal keys are in the order added: all but the first (or the last)
      // are shadowed.
      const std::size_t keep = m_repeats == Repeats::kFirstWins ? i : j - 1;
      for (std::size_t k = i; k < j; ++k) {
        if (k != keep) Shadow((*sorted)[k].index);
      }
      i = j;
    }
  }
  bool IsShadowed(std::size_t index) const { return index < m_arrShadowed.size() && m_arrShadowed[index]; }
  void Shadow(std::size_t index) {
    if (m_arrShadowed.size() <= index) m_arrShadowed.resize(m_pKeys->Size());
    m_arrShadowed[index] = true;
  }

  // The most entries of one hash whose keys are compared pair by pair.
  static constexpr std::size_t kPairwise = 8;

  const Keys* m_pKeys;
  const CTextHashKey* m_pKey;
  const CKeyHeads* m_pHeads;
  Repeats m_repeats;
  CHashBuckets m_buckets;
  std::vector<bool> m_arrShadowed;  // empty while no key came twice
};

// A table from text to V, filled first and sealed, then looked up. Keys are
// matched without case, as CTextMap matches them. A key costs 16 bytes (its
// tail as kept text, its head's id), kept apart from the values so that a
// small value takes no padding.
template <typename V>
class CSealedTextMap {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Keys are hashed under `key`. Keys, values and hashes come from `pool`
  // when one is given (see CPagePool); `heads` are those the keys name (none
  // when nullptr); `bytes` converts tails kept as bytes (nullptr: none are);
  // all must outlive the table's contents.
  explicit CSealedTextMap(Repeats repeats, const CTextHashKey& key, CPagePool* pool = nullptr,
                          const CKeyHeads* heads = nullptr, const KeptByteTable* bytes = nullptr)
      : m_pBytes(bytes), m_arrKeys(pool), m_arrValues(pool), m_lookup(this, key, heads, repeats, pool) {}
  CSealedTextMap(const CSealedTextMap&) = delete;
  CSealedTextMap& operator=(const CSealedTextMap&) = delete;

  // Appends an entry; returns its index. The caller keeps the key's tail
  // valid until the table is cleared: as `tail`, the same text kept as the
  // caller keeps it, or else the text itself. Not after Seal.
  std::size_t AddKept(const SealedKey& key, CKeptText tail, V value) {
    const std::size_t index = m_arrKeys.size();
    m_arrKeys.push_back(Key{tail, key.headId});
    m_arrValues.push_back(std::move(value));
    m_lookup.Add(key.hash, index);
    return index;
  }
  std::size_t AddKept(const SealedKey& key, V value) {
    return AddKept(key, CKeptText::Units(key.tail), std::move(value));
  }

  // Groups the entries' hashes for lookups and drops the repeats of a key.
  void Seal() { m_lookup.Seal(); }

  // The value under `key`; nullptr when there is none or before Seal.
  const V* Find(WStringView key) const {
    const std::size_t i = m_lookup.Find(key);
    return i == kNone ? nullptr : &m_arrValues[i];
  }
  // The index of the entry `key` (whose hash is `hash`) finds, or kNone.
  std::size_t FindIndex(WStringView key) const { return m_lookup.Find(key); }
  std::size_t FindIndex(WStringView key, std::uint32_t hash) const { return m_lookup.Find(key, hash); }
  // Whether the entry is the one its key finds (after Seal).
  bool IsFound(std::size_t index) const { return m_lookup.IsFound(index); }

  // Entry `index`, in the order added (repeats included, see IsFound): its
  // value, its whole key, the key's head id and tail (a tail it has to
  // convert goes into *scratch), and the tail as kept.
  const V& Value(std::size_t index) const { return m_arrValues[index]; }
  WString KeyOf(std::size_t index) const { return m_lookup.KeyOf(index); }
  std::uint32_t HeadId(std::size_t index) const { return m_arrKeys[index].headId; }
  WStringView Tail(std::size_t index, WString* scratch) const { return m_arrKeys[index].tail.Text(m_pBytes, scratch); }
  const CKeptText& KeptTail(std::size_t index) const { return m_arrKeys[index].tail; }

  std::size_t Size() const { return m_arrKeys.size(); }
  bool Empty() const { return m_arrKeys.empty(); }

  void Clear() {
    m_arrKeys.clear();
    m_arrValues.clear();
    m_lookup.Clear();
  }

 private:
  struct Key {
    CKeptText tail;
    std::uint32_t headId;
  };

  const KeptByteTable* m_pBytes;
  CEntryList<Key> m_arrKeys;
  CEntryList<V> m_arrValues;
  CSealedLookup<CSealedTextMap> m_lookup;
};

// A second key over the entries of a table (a file name over a table of
// paths, say), taken from an entry by KeyOf (WStringView(std::size_t index,
// WString* scratch), a key it has to make going into *scratch), without a
// copy of the key. Of several entries with one key the first
// added is found.
template <typename KeyOf>
class CSealedIndex {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Keys are hashed under `key`.
  CSealedIndex(const CTextHashKey& key, CPagePool* pool, KeyOf keyOf)
      : m_pKey(&key), m_keyOf(std::move(keyOf)), m_buckets(pool) {}

  // Notes entry `index` under the hash of its key (SealedKey::Of(key, text).hash).
  // Not after Seal.
  void Add(std::uint32_t hash, std::size_t index) { m_buckets.Add(hash, static_cast<std::uint32_t>(index)); }

  // Readies the index for lookups, leaving out the entries `keep` refuses
  // (keep(index) -> bool; those its own table does not find, say).
  template <typename Keep>
  void Seal(Keep&& keep) {
    if (!m_buckets.Sealed()) m_buckets.Seal(keep);
  }

  // The first entry under `key`, or kNone.
  std::size_t Find(WStringView key) const {
    std::size_t first = kNone;
    WString scratch;
    m_buckets.ForEach(SealedKey::Of(*m_pKey, key).hash, [&](std::uint32_t index) {
      if (index < first && SameText(m_keyOf(index, &scratch), key)) first = index;
      return false;
    });
    return first;
  }

  void Clear() { m_buckets.Clear(); }

 private:
  const CTextHashKey* m_pKey;
  KeyOf m_keyOf;
  CHashBuckets m_buckets;
};

}  // namespace solvix
