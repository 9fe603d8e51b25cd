#include "report/text_hash.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <new>

#include "platform/random.h"

namespace solvix {

static_assert(CTextHashKey::kSize == XXH3_SECRET_DEFAULT_SIZE);

ErrorCode CTextHashKey::Draw(CTextHashKey* key) {
  Bytes bytes;
  if (const ErrorCode error = FillRandom(bytes.data(), bytes.size()); error != kErrorSuccess) return error;
  *key = CTextHashKey(bytes);
  return kErrorSuccess;
}

CTextHashKey CTextHashKey::FromSeed(std::uint64_t seed) {
  Bytes bytes;
  XXH3_generateSecret_fromSeed(bytes.data(), seed);
  return CTextHashKey(bytes);
}

namespace {

// Keys up to 240 bytes (nearly all) are hashed under a seed, the faster way
// for short input, longer ones under the secret itself; the seed is the hash
// of the secret, so that every byte of the secret counts for every key.
XXH64_hash_t SeedOf(const CTextHashKey::Bytes& bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

}  // namespace

CTextHashKey::CTextHashKey(const Bytes& bytes) : m_arrBytes(bytes), m_nSeed(SeedOf(bytes)) {}

std::uint32_t CTextHashKey::HashFolded(const char16_t* units, std::size_t count) const {
  const XXH64_hash_t hash =
      XXH3_64bits_withSecretandSeed(units, count * sizeof(char16_t), m_arrBytes.data(), kSize, m_nSeed);
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

struct CTextHashState {
  XXH3_state_t state;
};

void CTextHashStateFree::operator()(CTextHashState* state) const { delete state; }

TextHashState CTextHashKey::NewState() const {
  TextHashState state(new (std::nothrow) CTextHashState);
  if (state) XXH3_64bits_reset_withSecretandSeed(&state->state, m_arrBytes.data(), kSize, m_nSeed);
  return state;
}

TextHashState CTextHashKey::CopyState(const CTextHashState& from) {
  TextHashState state(new (std::nothrow) CTextHashState);
  if (state) XXH3_copyState(&state->state, &from.state);
  return state;
}

void CTextHashKey::Update(CTextHashState* state, const char16_t* units, std::size_t count) {
  XXH3_64bits_update(&state->state, units, count * sizeof(char16_t));
}

std::uint32_t CTextHashKey::Digest(const CTextHashState& state) {
  const XXH64_hash_t hash = XXH3_64bits_digest(&state.state);
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

}  // namespace solvix
