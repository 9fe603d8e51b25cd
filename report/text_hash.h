// The hash of the report tables' keys: XXH3 (the xxHash library) over the
// key's UTF-16 units with A-Z folded to a-z, under a secret of random bytes.
//
// The keys come from a report that anyone may have written. With a hash that
// an outsider can compute, a report can list many names that all land on one
// hash, and every table that holds them slows to a crawl; with a secret drawn
// from the system's random source when the reader is made, no report can be
// prepared to collide. The tables bound what a bucket of equal hashes costs
// besides (sealed_map.h), so even a collision found by chance stays cheap.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

// The hash's state over a text fed in pieces (XXH3's own), for keys whose
// head is too long to fold again for each tail.
struct CTextHashState;
struct CTextHashStateFree {
  void operator()(CTextHashState* state) const;
};
using TextHashState = std::unique_ptr<CTextHashState, CTextHashStateFree>;

// The secret that keys the hash: random bytes, the size XXH3 takes for its
// own (all of them count for every length of key).
class CTextHashKey {
 public:
  static constexpr std::size_t kSize = 192;
  using Bytes = std::array<unsigned char, kSize>;

  // A key of given bytes (tests, and benchmarks that must repeat).
  explicit CTextHashKey(const Bytes& bytes);
  // A key drawn from the system's random source; the source's error when it
  // refuses (the key is then left as it was).
  static ErrorCode Draw(CTextHashKey* key);
  // A key derived from `seed` alone, for tests that need one the same on every
  // run.
  static CTextHashKey FromSeed(std::uint64_t seed);

  // The 32-bit hash of `count` units of text already folded.
  std::uint32_t HashFolded(const char16_t* units, std::size_t count) const;

  // The same hash fed in pieces: a state under this key (which must outlive
  // it; nullptr when out of memory), a copy, more folded units, the hash of
  // what was fed.
  TextHashState NewState() const;
  static TextHashState CopyState(const CTextHashState& state);
  static void Update(CTextHashState* state, const char16_t* units, std::size_t count);
  static std::uint32_t Digest(const CTextHashState& state);

 private:
  Bytes m_arrBytes;
  std::uint64_t m_nSeed;
};

// The text of a key fed in pieces, folded as it comes, hashed by Finish: the
// same value whether a key comes whole or as head and tail, and whatever the
// case of its letters A-Z. A head's text is folded once and each tail added
// to it (FinishWith) without a copy of the hasher; a head too long to copy
// for each tail is fed to the hash's own state, which is copied instead, so
// that a key costs time in proportion to its tail alone.
class CTextHasher {
 public:
  // A hasher for texts that may grow long needs the key (`key` outlives it);
  // one of a few units (no head) does not.
  CTextHasher() = default;
  explicit CTextHasher(const CTextHashKey& key) : m_pKey(&key) {}
  CTextHasher(const CTextHasher& other) { *this = other; }
  CTextHasher(CTextHasher&& other) noexcept { *this = std::move(other); }
  CTextHasher& operator=(CTextHasher&& other) noexcept {
    if (this == &other) return *this;
    m_pKey = other.m_pKey;
    m_nUnits = other.m_nUnits;
    std::memcpy(m_arrUnits.data(), other.m_arrUnits.data(), m_nUnits * sizeof(char16_t));
    m_pState = std::move(other.m_pState);
    return *this;
  }
  CTextHasher& operator=(const CTextHasher& other) {
    if (this == &other) return *this;
    m_pKey = other.m_pKey;
    m_nUnits = other.m_nUnits;
    std::memcpy(m_arrUnits.data(), other.m_arrUnits.data(), m_nUnits * sizeof(char16_t));
    m_pState = other.m_pState ? CTextHashKey::CopyState(*other.m_pState) : nullptr;
    if (other.m_pState && !m_pState) throw std::bad_alloc();
    return *this;
  }

  void Add(WStringView text) {
    if (!m_pState && m_nUnits + text.size() <= kInlineUnits) {
      Fold(text, m_arrUnits.data() + m_nUnits);
      m_nUnits += text.size();
      return;
    }
    if (!m_pState) {
      m_pState = m_pKey->NewState();
      if (!m_pState) throw std::bad_alloc();
      CTextHashKey::Update(m_pState.get(), m_arrUnits.data(), m_nUnits);
      m_nUnits = 0;
    }
    Feed(m_pState.get(), text);
  }
  void AddUnit(char16_t unit) { Add(WStringView(&unit, 1)); }

  std::uint32_t Finish(const CTextHashKey& key) const { return FinishWith(key, {}); }
  // The hash of the text so far followed by `tail`.
  std::uint32_t FinishWith(const CTextHashKey& key, WStringView tail) const {
    if (m_pState) {
      const TextHashState state = CTextHashKey::CopyState(*m_pState);
      if (!state) throw std::bad_alloc();
      Feed(state.get(), tail);
      return CTextHashKey::Digest(*state);
    }
    const std::size_t total = m_nUnits + tail.size();
    std::array<char16_t, kStackUnits> local;
    std::unique_ptr<char16_t[]> heap;
    char16_t* units = local.data();
    if (total > local.size()) {
      heap.reset(new char16_t[total]);
      units = heap.get();
    }
    std::memcpy(units, m_arrUnits.data(), m_nUnits * sizeof(char16_t));
    Fold(tail, units + m_nUnits);
    return key.HashFolded(units, total);
  }

  // The four units of `word` with A-Z folded to a-z, all at once: a unit
  // below 0x8000 gets its top bit set by adding 0x8000 - 'A' when it is 'A'
  // or above, by adding 0x8000 - ('Z' + 1) when it is above 'Z' (neither sum
  // carries into the next unit), and 0x20 is added where only the first did.
  static std::uint64_t FoldWord(std::uint64_t word) {
    constexpr std::uint64_t kTop = 0x8000800080008000ull;
    const std::uint64_t low = word & ~kTop;
    const std::uint64_t atLeastA = low + 0x7FBF7FBF7FBF7FBFull;  // 0x8000 - 0x41 a unit
    const std::uint64_t pastZ = low + 0x7FA57FA57FA57FA5ull;     // 0x8000 - 0x5B a unit
    const std::uint64_t upper = atLeastA & ~pastZ & ~word & kTop;
    return word + (upper >> 10);
  }

 private:
  // Heads up to kInlineUnits (nearly all: folders and registry keys) are
  // kept folded in the hasher; keys up to kStackUnits are folded whole on
  // the stack and hashed at once.
  static constexpr std::size_t kInlineUnits = 256;
  static constexpr std::size_t kStackUnits = 1024;

  static void Fold(WStringView text, char16_t* out) {
    std::size_t i = 0;
    for (; i + 4 <= text.size(); i += 4) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, sizeof(word));
      word = FoldWord(word);
      std::memcpy(out + i, &word, sizeof(word));
    }
    for (; i < text.size(); ++i) out[i] = ToLowerC(text[i]);
  }
  static void Feed(CTextHashState* state, WStringView text) {
    std::array<char16_t, kStackUnits> folded;
    while (!text.empty()) {
      const std::size_t n = std::min(text.size(), folded.size());
      Fold(text.substr(0, n), folded.data());
      CTextHashKey::Update(state, folded.data(), n);
      text.remove_prefix(n);
    }
  }

  const CTextHashKey* m_pKey = nullptr;
  std::size_t m_nUnits = 0;  // folded units in m_arrUnits, while there is no state
  TextHashState m_pState;    // the hash's state once the text outgrew m_arrUnits
  std::array<char16_t, kInlineUnits> m_arrUnits;
};

}  // namespace solvix
