// Compact tables for report data: a text arena and a hash map keyed by text.
//
// A report of tens of megabytes turns into hundreds of thousands of rows and
// keys. With one heap block per string and per map node the tables would take
// several times the size of the file, so texts are packed into large arena
// chunks and the map keeps only small slots that point into an entry list.
// Entries are never moved once added (their addresses stay valid until
// Clear), and iteration visits them in the order they were added, which makes
// every walk over a table repeatable.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/file_map.h"
#include "report/text_hash.h"
#include "text/text.h"

namespace solvix {

// Memory that many growing tables share, handed out in order from regions
// that double from 256 KB to 32 MB; a region of 2 MB or more is a large
// block with huge pages (platform/file_map.h). Tables that take their blocks
// from one pool fill its pages one after another, so only the pool's last
// page is partly used, where tables with large blocks of their own would
// each leave one partly used huge page. Nothing is given back before Clear,
// and Clear keeps the first region for the next tables: a program that reads
// report after report of a few hundred kilobytes asks the system for none.
class CPagePool {
 public:
  CPagePool() = default;
  CPagePool(const CPagePool&) = delete;
  CPagePool& operator=(const CPagePool&) = delete;

  // `bytes` bytes (not cleared), aligned for any type.
  void* Allocate(std::size_t bytes) {
    bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
    if (bytes > m_nLeft) NewRegion(bytes);
    void* data = m_pNext;
    m_pNext += bytes;
    m_nLeft -= bytes;
    return data;
  }

  void Clear() {
    if (m_arrRegions.size() > 1) m_arrRegions.resize(1);
    m_pNext = m_arrRegions.empty() ? nullptr : static_cast<unsigned char*>(m_arrRegions[0].Data());
    m_nLeft = m_arrRegions.empty() ? 0 : m_arrRegions[0].Size();
    m_nRegionBytes = m_arrRegions.empty() ? kFirstRegion : std::min(m_arrRegions[0].Size() * 2, kLastRegion);
  }

 private:
  void NewRegion(std::size_t bytes) {
    CLargeBlock region;
    if (!region.Allocate(std::max(bytes, m_nRegionBytes))) throw std::bad_alloc();
    m_nRegionBytes = std::min(m_nRegionBytes * 2, kLastRegion);
    m_pNext = static_cast<unsigned char*>(region.Data());
    m_nLeft = region.Size();
    m_arrRegions.push_back(std::move(region));
  }

  static constexpr std::size_t kAlign = 16;
  static constexpr std::size_t kFirstRegion = std::size_t{256} << 10;
  static constexpr std::size_t kLastRegion = std::size_t{32} << 20;
  std::vector<CLargeBlock> m_arrRegions;
  unsigned char* m_pNext = nullptr;
  std::size_t m_nLeft = 0;
  std::size_t m_nRegionBytes = kFirstRegion;
};

// Stores texts that live until Clear. Views handed out stay valid until then.
class CTextArena {
 public:
  // Chunks come from `pool` when one is given (it must be cleared with or
  // after the arena), else from large blocks of the arena's own.
  explicit CTextArena(CPagePool* pool = nullptr) : m_pPool(pool) {}
  WStringView Store(WStringView text) {
    if (text.empty()) return {};
    char16_t* dest = Allocate(text.size());
    std::memcpy(dest, text.data(), text.size() * sizeof(char16_t));
    return {dest, text.size()};
  }

  // Stores `text` lower-cased (C-locale folding).
  WStringView StoreLower(WStringView text) {
    if (text.empty()) return {};
    char16_t* dest = Allocate(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) dest[i] = ToLowerC(text[i]);
    return {dest, text.size()};
  }

  // Takes over a block of text that views already point into; it lives
  // until Clear like the texts stored here.
  void Adopt(std::unique_ptr<char16_t[]> block) { m_arrLarge.push_back(std::move(block)); }
  // The same for a block of bytes that kept texts point into (CKeptText).
  void Adopt(std::unique_ptr<char[]> bytes) { m_arrBytes.push_back(std::move(bytes)); }
  // The same for a mapped file or a large block that views point into.
  void Adopt(std::unique_ptr<CFileView> view) { m_arrViews.push_back(std::move(view)); }
  void Adopt(CLargeBlock block) { m_arrChunks.push_back(std::move(block)); }

  void Clear() {
    m_arrChunks.clear();
    m_arrLarge.clear();
    m_arrBytes.clear();
    m_arrViews.clear();
    m_pChunk = nullptr;
    m_nChunkUnits = 0;
    m_nUsed = 0;
  }

 private:
  // Room for `units` (at least 1) units.
  char16_t* Allocate(std::size_t units) {
    if (units > kFirstChunkUnits / 4) {
      // A long text gets a block of its own so that it does not waste the
      // rest of a chunk.
      m_arrLarge.emplace_back(new char16_t[units]);
      return m_arrLarge.back().get();
    }
    if (!m_pChunk || m_nUsed + units > m_nChunkUnits) {
      if (m_pPool) {
        // Chunks of the first size, one after another in the pool's pages.
        m_pChunk = static_cast<char16_t*>(m_pPool->Allocate(kFirstChunkUnits * sizeof(char16_t)));
        m_nChunkUnits = kFirstChunkUnits;
      } else {
        // Chunks double in size up to 2 MB, where they get huge pages: a
        // small table stays small, a large one costs few page faults.
        const std::size_t size = m_pChunk ? std::min(m_nChunkUnits * 2, kLastChunkUnits) : kFirstChunkUnits;
        CLargeBlock chunk;
        if (!chunk.Allocate(size * sizeof(char16_t))) throw std::bad_alloc();
        m_pChunk = static_cast<char16_t*>(chunk.Data());
        m_nChunkUnits = size;
        m_arrChunks.push_back(std::move(chunk));
      }
      m_nUsed = 0;
    }
    char16_t* dest = m_pChunk + m_nUsed;
    m_nUsed += units;
    return dest;
  }

  static constexpr std::size_t kFirstChunkUnits = 32 * 1024;
  static constexpr std::size_t kLastChunkUnits = 1024 * 1024;
  CPagePool* m_pPool;
  std::vector<CLargeBlock> m_arrChunks;
  std::vector<std::unique_ptr<char16_t[]>> m_arrLarge;
  std::vector<std::unique_ptr<char[]>> m_arrBytes;
  std::vector<std::unique_ptr<CFileView>> m_arrViews;
  char16_t* m_pChunk = nullptr;  // the chunk being filled
  std::size_t m_nChunkUnits = 0;
  std::size_t m_nUsed = 0;
};

// The entries of a map in the order they were added, in blocks that double
// in size from 16 entries up to 1024, then blocks of 1024: an entry never
// moves once added, a small table stays small, and a large one takes a block
// per thousand entries (a deque takes one per few). The blocks come from a
// pool shared with other tables when one is given (see CPagePool), else from
// the heap.
template <typename T>
class CEntryList {
 public:
  // `pool`, when given, must be cleared with or after the list.
  explicit CEntryList(CPagePool* pool = nullptr) : m_pPool(pool) {}
  ~CEntryList() { clear(); }
  CEntryList(const CEntryList&) = delete;
  CEntryList& operator=(const CEntryList&) = delete;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    const_iterator(const CEntryList* list, std::size_t index) : m_pList(list), m_nIndex(index) {}
    const T& operator*() const { return (*m_pList)[m_nIndex]; }
    const T* operator->() const { return &(*m_pList)[m_nIndex]; }
    const_iterator& operator++() {
      ++m_nIndex;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++m_nIndex;
      return before;
    }
    bool operator==(const const_iterator& other) const { return m_nIndex == other.m_nIndex; }
    bool operator!=(const const_iterator& other) const { return m_nIndex != other.m_nIndex; }

   private:
    const CEntryList* m_pList = nullptr;
    std::size_t m_nIndex = 0;
  };

  std::size_t size() const { return m_nSize; }
  bool empty() const { return m_nSize == 0; }
  const T& operator[](std::size_t i) const { return At(i); }
  T& operator[](std::size_t i) { return At(i); }
  T& back() { return At(m_nSize - 1); }
  const T& back() const { return At(m_nSize - 1); }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, m_nSize}; }

  void push_back(T value) {
    if (m_nSize == m_nCapacity) {
      const std::size_t size = m_arrItems.size() < kDoublingBlocks ? kFirstBlock << m_arrItems.size() : kLastBlock;
      if (m_pPool) {
        m_arrItems.push_back(static_cast<T*>(m_pPool->Allocate(size * sizeof(T))));
      } else {
        CLargeBlock block;
        if (!block.Allocate(size * sizeof(T))) throw std::bad_alloc();
        m_arrItems.push_back(static_cast<T*>(block.Data()));
        m_arrBlocks.push_back(std::move(block));
      }
      m_nCapacity += size;
    }
    new (&At(m_nSize)) T(std::move(value));
    ++m_nSize;
  }

  void clear() {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (std::size_t i = 0; i < m_nSize; ++i) At(i).~T();
    }
    m_arrBlocks.clear();
    m_arrItems.clear();
    m_nSize = 0;
    m_nCapacity = 0;
  }

 private:
  // Block k < 6 holds 16 << k entries, from entry 16 * (2^k - 1) on; the
  // blocks after them hold 1024 each, from entry 1008 on.
  static constexpr std::size_t kFirstBlock = 16;
  static constexpr std::size_t kDoublingBlocks = 6;
  static constexpr std::size_t kLastBlock = 1024;
  static constexpr std::size_t kDoublingEntries = kFirstBlock * ((std::size_t{1} << kDoublingBlocks) - 1);

  T& At(std::size_t i) const {
    if (i >= kDoublingEntries) {
      const std::size_t j = i - kDoublingEntries;
      return m_arrItems[kDoublingBlocks + j / kLastBlock][j % kLastBlock];
    }
    const std::size_t block = static_cast<std::size_t>(std::bit_width(i / kFirstBlock + 1)) - 1;
    return m_arrItems[block][i - kFirstBlock * ((std::size_t{1} << block) - 1)];
  }

  CPagePool* m_pPool;
  std::vector<CLargeBlock> m_arrBlocks;
  std::vector<T*> m_arrItems;  // the entries of each block
  std::size_t m_nSize = 0;
  std::size_t m_nCapacity = 0;
};

// Hash map from text to V. The map copies keys into its own arena. Keys are
// hashed without case, A-Z folded to a-z only (C-locale folding, as
// ToLowerC), and compared so too unless the map is told to compare exactly
// (KeyCase): a key is found by the lower-cased text, so a name the report
// gives with capitals is kept as it stands, with no lower-cased copy.
//
// A key may be given in two parts, a head and a tail, that together form the
// key text. Rows of one folder or registry key share the folder or key path as
// their head, stored once: a report cannot make the tables grow faster than
// the file by repeating a long folder line above many short rows.
// Whether two texts of one size are the same without case (A-Z): most keys
// compared are the same text exactly, which one comparison of memory tells.
inline bool SameText(WStringView a, WStringView b) { return a == b || EqualsNoCase(a, b); }

// The head of keys in two parts, with its text folded for the hash, so that
// adding a key costs time in proportion to its tail only. The map does not
// copy a head: its text must stay valid until the map is cleared (keep it in
// an arena cleared with the map).
struct TextKeyHead {
  WStringView text;
  CTextHasher hasher;

  static TextKeyHead Of(const CTextHashKey& key, WStringView storedText) {
    TextKeyHead head{storedText, CTextHasher(key)};
    head.hasher.Add(storedText);
    return head;
  }
};

// A key with its hash under the tables' key, worked out once for the TryAdd
// or Set that takes it. The head is kept by the map as it is (stored text, see
// TextKeyHead); the tail is copied.
struct HashedKey {
  WStringView head;
  WStringView tail;
  std::uint32_t hash = 0;

  static HashedKey Of(const CTextHashKey& key, const TextKeyHead& head, WStringView tail) {
    return {head.text, tail, head.hasher.FinishWith(key, tail)};
  }
};

// Whether a map matches keys without case (A-Z, see above) or exactly.
enum class KeyCase { kIgnore, kExact };

// An entry of a table keyed by text: the key's head and tail, and the value.
// The key's two texts as pointers and 32-bit sizes: 24 bytes where two
// views take 32, for every entry of every table (a report's keys and
// lines are far shorter than 4G units; a longer text would be cut).
template <typename V, KeyCase kCase = KeyCase::kIgnore>
struct CTextEntry {
  CTextEntry(WStringView h, WStringView t, V v)
      : pHead(h.data()), pTail(t.data()), nHead(Size32(h.size())), nTail(Size32(t.size())), value(std::move(v)) {}

  const char16_t* pHead;
  const char16_t* pTail;
  std::uint32_t nHead;
  std::uint32_t nTail;
  V value;

  WStringView Head() const { return {pHead, nHead}; }
  WStringView Tail() const { return {pTail, nTail}; }
  std::size_t KeySize() const { return std::size_t{nHead} + nTail; }
  WString Key() const {
    WString key(Head());
    key.append(Tail());
    return key;
  }
  // Whether the key begins with `prefix`, compared without case.
  bool KeyStartsWithNoCase(WStringView prefix) const {
    if (prefix.size() > KeySize()) return false;
    const std::size_t inHead = std::min<std::size_t>(prefix.size(), nHead);
    return EqualsNoCase(Head().substr(0, inHead), prefix.substr(0, inHead)) &&
           EqualsNoCase(Tail().substr(0, prefix.size() - inHead), prefix.substr(inHead));
  }

  // Whether the key is head + tail, compared as the map compares keys.
  bool KeyMatches(WStringView head, WStringView tail) const {
    if (KeySize() != head.size() + tail.size()) return false;
    // Keys of one folder or registry key share the head's very text.
    if (pHead == head.data() && nHead == head.size()) return Same(Tail(), tail);
    // Otherwise compare the joined texts piece by piece.
    WStringView a1 = Head(), a2 = Tail(), b1 = head, b2 = tail;
    while (!a1.empty() || !a2.empty()) {
      if (a1.empty()) std::swap(a1, a2);
      if (b1.empty()) std::swap(b1, b2);
      const std::size_t n = std::min(a1.size(), b1.size());
      if (!Same(a1.substr(0, n), b1.substr(0, n))) return false;
      a1.remove_prefix(n);
      b1.remove_prefix(n);
    }
    return true;
  }

 private:
  static bool Same(WStringView a, WStringView b) { return kCase == KeyCase::kIgnore ? SameText(a, b) : a == b; }
  static std::uint32_t Size32(std::size_t size) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(size, UINT32_MAX));
  }
};

template <typename V, KeyCase kCase = KeyCase::kIgnore>
class CTextMap {
 public:
  using Entry = CTextEntry<V, kCase>;

  // Keys are hashed under `key`, which must outlive the map. Entries and
  // copied keys come from `pool` when one is given (see CPagePool); the
  // slots are always the map's own.
  explicit CTextMap(const CTextHashKey& key, CPagePool* pool = nullptr)
      : m_pKey(&key), m_arrEntries(pool), m_arena(pool) {}
  CTextMap(const CTextMap&) = delete;
  CTextMap& operator=(const CTextMap&) = delete;

  std::size_t Size() const { return m_arrEntries.size(); }
  bool Empty() const { return m_arrEntries.empty(); }

  const V* Find(WStringView key) const {
    const std::size_t i = FindIndex({}, key, HashOf(key));
    return i == kNone ? nullptr : &m_arrEntries[i].value;
  }
  V* Find(WStringView key) {
    const std::size_t i = FindIndex({}, key, HashOf(key));
    return i == kNone ? nullptr : &m_arrEntries[i].value;
  }
  bool Contains(WStringView key) const { return Find(key) != nullptr; }

  // Adds the key with `value` unless it is present. Returns the value in the
  // map (the old one when present) and whether it was added.
  std::pair<V*, bool> TryAdd(WStringView key, V value) { return TryAdd(TextKeyHead{}, key, std::move(value)); }

  // The same with the key head + tail.
  std::pair<V*, bool> TryAdd(const TextKeyHead& head, WStringView tail, V value) {
    return TryAdd(HashedKey::Of(*m_pKey, head, tail), std::move(value));
  }
  std::pair<V*, bool> TryAdd(const HashedKey& key, V value) {
    const std::size_t i = FindIndex(key.head, key.tail, key.hash);
    if (i != kNone) return {&m_arrEntries[i].value, false};
    return {&Append(key.head, m_arena.Store(key.tail), key.hash, std::move(value)), true};
  }

  // Adds the key, or replaces the value of a present key.
  V& Set(WStringView key, V value) { return Set(TextKeyHead{}, key, std::move(value)); }
  V& Set(const TextKeyHead& head, WStringView tail, V value) {
    return Set(HashedKey::Of(*m_pKey, head, tail), std::move(value));
  }
  V& Set(const HashedKey& key, V value) {
    const std::size_t i = FindIndex(key.head, key.tail, key.hash);
    if (i != kNone) {
      m_arrEntries[i].value = std::move(value);
      return m_arrEntries[i].value;
    }
    return Append(key.head, m_arena.Store(key.tail), key.hash, std::move(value));
  }

  // The key tail of the entry added last, as the map keeps it: another table
  // cleared together with this one may use it as a stored head.
  WStringView LastTail() const { return m_arrEntries.empty() ? WStringView() : m_arrEntries.back().Tail(); }

  // Copies a text into the map's arena, for values that are views.
  WStringView StoreText(WStringView text) { return m_arena.Store(text); }

  // Entries in the order they were added.
  const CEntryList<Entry>& Entries() const { return m_arrEntries; }

  void Clear() {
    m_arrEntries.clear();
    CSlots().swap(m_arrSlots);
    m_arena.Clear();
  }

 private:
  struct Slot {
    std::uint32_t hash;
    std::uint32_t index;  // entry index + 1; 0 for an empty slot
  };
  // The slots, zero (empty) when made, in a large block: the slots of a
  // large table take megabytes, and get huge pages (platform/file_map.h).
  class CSlots {
   public:
    CSlots() = default;
    explicit CSlots(std::size_t size) {
      if (!m_block.Allocate(size * sizeof(Slot))) throw std::bad_alloc();
      m_pSlots = static_cast<Slot*>(m_block.Data());
      m_nSize = size;
    }
    bool empty() const { return m_nSize == 0; }
    std::size_t size() const { return m_nSize; }
    Slot& operator[](std::size_t i) { return m_pSlots[i]; }
    const Slot& operator[](std::size_t i) const { return m_pSlots[i]; }
    const Slot* begin() const { return m_pSlots; }
    const Slot* end() const { return m_pSlots + m_nSize; }
    void swap(CSlots& other) noexcept {
      std::swap(m_block, other.m_block);
      std::swap(m_pSlots, other.m_pSlots);
      std::swap(m_nSize, other.m_nSize);
    }

   private:
    CLargeBlock m_block;
    Slot* m_pSlots = nullptr;
    std::size_t m_nSize = 0;
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::uint32_t HashOf(WStringView key) const { return CTextHasher().FinishWith(*m_pKey, key); }

  std::size_t FindIndex(WStringView head, WStringView tail, std::uint32_t hash) const {
    if (m_arrSlots.empty()) return kNone;
    const std::size_t mask = m_arrSlots.size() - 1;
    for (std::size_t pos = hash & mask;; pos = (pos + 1) & mask) {
      const Slot& slot = m_arrSlots[pos];
      if (slot.index == 0) return kNone;
      if (slot.hash == hash && m_arrEntries[slot.index - 1].KeyMatches(head, tail)) return slot.index - 1;
    }
  }

  V& Append(WStringView head, WStringView tail, std::uint32_t hash, V value) {
    // Keep the table at most three quarters full.
    if ((m_arrEntries.size() + 1) * 4 > m_arrSlots.size() * 3) Grow();
    m_arrEntries.push_back(Entry(head, tail, std::move(value)));
    Place(hash, static_cast<std::uint32_t>(m_arrEntries.size()));
    return m_arrEntries.back().value;
  }

  void Place(std::uint32_t hash, std::uint32_t index) {
    const std::size_t mask = m_arrSlots.size() - 1;
    std::size_t pos = hash & mask;
    while (m_arrSlots[pos].index != 0) pos = (pos + 1) & mask;
    m_arrSlots[pos] = Slot{hash, index};
  }

  void Grow() {
    const std::size_t size = m_arrSlots.empty() ? 16 : m_arrSlots.size() * 2;
    CSlots old(size);
    old.swap(m_arrSlots);
    for (const Slot& slot : old) {
      if (slot.index != 0) Place(slot.hash, slot.index);
    }
  }

  const CTextHashKey* m_pKey;
  CEntryList<Entry> m_arrEntries;
  CSlots m_arrSlots;
  CTextArena m_arena;
};

}  // namespace solvix
