#include "streams/secure_stream.h"

namespace solvix {

namespace {

constexpr bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// ECB takes no vector, but the context is set up the way the rule files were
// always read: with a 16-byte vector that plays no part.
constexpr std::uint8_t kUnusedVector[16] = {};

}  // namespace

bool ParseRuleFileKey(WStringView text, RuleFileKey* key) {
  if (!key || text.size() != key->bytes.size()) return false;
  for (char16_t c : text) {
    if (!IsHexDigit(c)) return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) key->bytes[i] = static_cast<std::uint8_t>(text[i]);
  return true;
}

std::string EncipherRuleText(const RuleFileKey& key, WStringView text) {
  std::string plain;
  plain.reserve(2 + 2 * text.size());
  plain += "\xFF\xFE";
  for (char16_t c : text) {
    plain.push_back(static_cast<char>(c & 0xFF));
    plain.push_back(static_cast<char>(c >> 8));
  }
  CipherBlobPtr blob = CipherMakeBlob(key.bytes.data(), static_cast<std::uint32_t>(key.bytes.size()));
  CipherContextPtr context;
  if (!blob || CipherInitialise(kCipherAlgorithmAes256, blob.get(), kUnusedVector, sizeof kUnusedVector,
                                kCipherEncipher, kCipherModeEcb, 0, &context) != kCipherOk)
    return {};
  std::vector<std::uint8_t> out;
  if (CipherFinal(context.get(), reinterpret_cast<const std::uint8_t*>(plain.data()),
                  static_cast<std::uint32_t>(plain.size()), &out) != kCipherOk)
    return {};
  return std::string(out.begin(), out.end());
}

CSecureUnicodeFileInputStream::CSecureUnicodeFileInputStream(const RuleFileKey& key)
    : m_pKeyBlob(CipherMakeBlob(key.bytes.data(), static_cast<std::uint32_t>(key.bytes.size()))) {}

CSecureUnicodeFileInputStream::~CSecureUnicodeFileInputStream() { Close(); }

bool CSecureUnicodeFileInputStream::Open(WStringView path) {
  if (path.empty() || !m_pKeyBlob) return false;
  // Rule files are read without sharing, as they always were: nobody may
  // rewrite one while it is being deciphered.
  if (m_file.Open(path, FileAccess::kRead, FileDisposition::kOpenExisting, kShareNone) != kErrorSuccess) return false;
  m_pContext.reset();
  if (CipherInitialise(kCipherAlgorithmAes256, m_pKeyBlob.get(), kUnusedVector, sizeof kUnusedVector, kCipherDecipher,
                       kCipherModeEcb, 0, &m_pContext) != kCipherOk)
    return false;  // the file stays open until Close
  m_nUnitCount = 0;
  m_nPosition = 0;
  m_bFinalDone = false;
  return true;
}

std::int32_t CSecureUnicodeFileInputStream::Read() {
  if (m_nUnitCount > 0 && m_nPosition < static_cast<std::uint32_t>(m_nUnitCount)) {
    const std::size_t at = 2 * std::size_t{m_nPosition++};
    return m_text[at] | (m_text[at + 1] << 8);
  }
  if (!m_file.IsOpen() || m_nUnitCount < 0) return -1;
  const std::int32_t bytes = Refill();
  // A step of a single byte ends the stream too: half a code unit is no text.
  if (bytes / 2 < 1) {
    m_nUnitCount = -1;
    m_nPosition = 0;
    return -1;
  }
  m_nUnitCount = bytes / 2;
  m_nPosition = 1;
  return m_text[0] | (m_text[1] << 8);
}

std::int32_t CSecureUnicodeFileInputStream::Refill() {
  if (!m_pContext || m_bFinalDone) return -1;
  std::uint32_t got = 0;
  // A read error is taken as the end of the file; the final step then decides.
  m_file.Read(m_cipherBlock.data(), kStepSize, &got);
  CipherStatus status;
  if (got == kStepSize) {
    status = CipherUpdate(m_pContext.get(), m_cipherBlock.data(), got, &m_text);
  } else {
    status = CipherFinal(m_pContext.get(), m_cipherBlock.data(), got, &m_text);
    m_bFinalDone = true;
  }
  if (status != kCipherOk) {
    m_text.clear();
    return 0;
  }
  return static_cast<std::int32_t>(m_text.size());
}

bool CSecureUnicodeFileInputStream::Close() {
  // The context borrows the key blob, so it goes first.
  m_pContext.reset();
  m_pKeyBlob.reset();
  m_file.Close();
  m_nUnitCount = -1;
  m_nPosition = 0;
  return true;
}

}  // namespace solvix
