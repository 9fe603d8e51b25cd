#include "streams/secure_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace solvix {

namespace {

constexpr bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The context is given a 16-byte vector, which ECB leaves unused.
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
  return EncipherRuleBytes(key, plain);
}

std::string EncipherRuleBytes(const RuleFileKey& key, std::string_view plain) {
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
    : CBlockInputStream(2), m_pKeyBlob(CipherMakeBlob(key.bytes.data(), static_cast<std::uint32_t>(key.bytes.size()))) {}

CSecureUnicodeFileInputStream::~CSecureUnicodeFileInputStream() { Close(); }

bool CSecureUnicodeFileInputStream::Open(WStringView path) {
  m_nOpenError = kErrorBadFormat;
  if (path.empty() || !m_pKeyBlob) return false;
  // Nobody may rewrite a rule file while it is being deciphered; other
  // readers may (the engine sets of a triage read the same rule files at once).
  if (const ErrorCode error = m_file.Open(path, FileAccess::kRead, FileDisposition::kOpenExisting, kShareRead);
      error != kErrorSuccess) {
    m_nOpenError = error;
    return false;
  }
  m_bFromBytes = false;
  return Start();
}

bool CSecureUnicodeFileInputStream::OpenBytes(std::string bytes) {
  if (!m_pKeyBlob) return false;
  m_file.Close();
  m_strBytes = std::move(bytes);
  m_nBytesPos = 0;
  m_bFromBytes = true;
  return Start();
}

bool CSecureUnicodeFileInputStream::Start() {
  m_pContext.reset();
  // The context builds the AES key schedule once, in the platform's crypto
  // library, and every step uses it.
  if (CipherInitialise(kCipherAlgorithmAes256, m_pKeyBlob.get(), kUnusedVector, sizeof kUnusedVector, kCipherDecipher,
                       kCipherModeEcb, 0, &m_pContext) != kCipherOk)
    return false;  // the file stays open until Close
  // Not cleared: only bytes read from the file are ever deciphered.
  if (!m_pCipher) m_pCipher.reset(new (std::nothrow) std::uint8_t[kReadSize]);
  if (!m_pCipher) return false;
  m_nCipherPos = m_nCipherEnd = 0;
  m_bFileEnded = false;
  m_bFinalDone = false;
  m_bFailed = false;
  StartUnits();
  m_nOpenError = kErrorSuccess;
  return true;
}

bool CSecureUnicodeFileInputStream::IsReading() const { return m_bFromBytes || m_file.IsOpen(); }

void CSecureUnicodeFileInputStream::TopUp() {
  const std::size_t left = m_nCipherEnd - m_nCipherPos;
  std::memmove(m_pCipher.get(), m_pCipher.get() + m_nCipherPos, left);
  m_nCipherPos = 0;
  m_nCipherEnd = left;
  if (m_bFromBytes) {
    const std::size_t n = std::min(kReadSize - m_nCipherEnd, m_strBytes.size() - m_nBytesPos);
    std::memcpy(m_pCipher.get() + m_nCipherEnd, m_strBytes.data() + m_nBytesPos, n);
    m_nBytesPos += n;
    m_nCipherEnd += n;
    m_bFileEnded = m_nBytesPos == m_strBytes.size();
    return;
  }
  while (m_nCipherEnd < kReadSize) {
    std::uint32_t got = 0;
    // A read error is taken as the end of the file; the final step then decides.
    if (m_file.Read(m_pCipher.get() + m_nCipherEnd, static_cast<std::uint32_t>(kReadSize - m_nCipherEnd), &got) !=
            kErrorSuccess ||
        got == 0) {
      m_bFileEnded = true;
      return;
    }
    m_nCipherEnd += got;
  }
}

std::size_t CSecureUnicodeFileInputStream::WholeSteps() {
  if (m_nCipherEnd - m_nCipherPos < kStepSize && !m_bFileEnded) TopUp();
  return (m_nCipherEnd - m_nCipherPos) / kStepSize;
}

std::int32_t CSecureUnicodeFileInputStream::FillBlock(const std::uint8_t** data) {
  if (!m_pContext || m_bFinalDone || !IsReading()) return -1;
  const bool update = WholeSteps() > 0;  // may read more of the file first
  const std::uint8_t* input = m_pCipher.get() + m_nCipherPos;
  CipherStatus status;
  if (update) {
    status = CipherUpdate(m_pContext.get(), input, kStepSize, &m_text);
    m_nCipherPos += kStepSize;
  } else {
    const std::size_t available = m_nCipherEnd - m_nCipherPos;
    status = CipherFinal(m_pContext.get(), input, static_cast<std::uint32_t>(available), &m_text);
    m_nCipherPos += available;
    m_bFinalDone = true;
  }
  if (status != kCipherOk) {
    m_bFailed = true;
    return 0;
  }
  *data = m_text.data();
  return static_cast<std::int32_t>(m_text.size());
}

std::size_t CSecureUnicodeFileInputStream::FillUnits(char16_t* units, std::size_t max) {
  if (!m_pContext || m_bFinalDone || !IsReading()) return 0;
  auto* out = reinterpret_cast<std::uint8_t*>(units);
  const std::size_t room = 2 * max;
  std::size_t written = 0;
  // An update of whole steps hands out at most as many bytes as it is given
  // (it holds back at least as much as it releases of earlier input), so
  // steps up to the room left always fit.
  for (std::size_t steps; (steps = std::min(WholeSteps(), (room - written) / kStepSize)) > 0;) {
    const std::size_t length = steps * kStepSize;
    std::size_t done = 0;
    if (CipherUpdateTo(m_pContext.get(), m_pCipher.get() + m_nCipherPos, static_cast<std::uint32_t>(length),
                       out + written, room - written, &done) != kCipherOk) {
      // Nothing more is deciphered; FillBlock then ends the data.
      m_bFailed = true;
      m_bFinalDone = true;
      break;
    }
    m_nCipherPos += length;
    written += done;
  }
  if constexpr (std::endian::native == std::endian::big) {
    for (std::size_t i = 0; i < written / 2; ++i) units[i] = static_cast<char16_t>(out[2 * i] | (out[2 * i + 1] << 8));
  }
  return written / 2;
}

bool CSecureUnicodeFileInputStream::Close() {
  // The context borrows the key blob, so it goes first.
  m_pContext.reset();
  m_pKeyBlob.reset();
  m_file.Close();
  m_strBytes.clear();
  m_strBytes.shrink_to_fit();
  m_bFromBytes = false;
  EndUnits();
  return true;
}

}  // namespace solvix
