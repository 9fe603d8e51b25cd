// The enciphered rule files (product.db, the trouble files).
//
// On disk a rule file is UTF-16LE text with its byte order mark, enciphered
// with AES-256 in ECB mode with PKCS#7 padding. CSecureUnicodeFileInputStream
// deciphers it on the fly, 256 bytes of the file at a time, and hands out one
// UTF-16 code unit per Read (the mark included: CLineReaderW removes it).
//
// The key is 32 hexadecimal-digit characters whose character codes, one byte
// each, are the 256-bit key as they stand (the text is not hex-decoded). The
// program reads the text from its settings (Data\Solvara.ini, section
// "Rules", key "FileKey") and hands the parsed key to every stream; the rule
// files must be enciphered with the same text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"
#include "streams/cipher.h"
#include "streams/input_stream.h"
#include "text/text.h"

namespace solvix {

struct RuleFileKey {
  std::array<std::uint8_t, 32> bytes{};
};

// Accepts exactly 32 characters, every one a hexadecimal digit (either case),
// and takes their character codes as the key bytes. False, leaving *key as it
// was, for anything else.
bool ParseRuleFileKey(WStringView text, RuleFileKey* key);

// A rule file's bytes for `text`: the byte order mark and the text as UTF-16LE,
// padded (PKCS#7) and enciphered. Empty only when the platform crypto failed
// (a valid result always has at least one block).
std::string EncipherRuleText(const RuleFileKey& key, WStringView text);

class CSecureUnicodeFileInputStream : public InputStream {
 public:
  // Bytes of the file deciphered per step.
  static constexpr std::uint32_t kStepSize = 256;

  explicit CSecureUnicodeFileInputStream(const RuleFileKey& key);
  ~CSecureUnicodeFileInputStream() override;
  CSecureUnicodeFileInputStream(const CSecureUnicodeFileInputStream&) = delete;
  CSecureUnicodeFileInputStream& operator=(const CSecureUnicodeFileInputStream&) = delete;

  // False for an empty path, after Close (the key is gone then: one stream
  // serves one file), for a file that cannot be opened, or when the cipher
  // cannot be set up.
  bool Open(WStringView path) override;
  // The next code unit, or -1. A step that fails to decipher (a wrong key, bad
  // padding, a length that is not whole blocks) ends the stream; the text
  // handed out before it stays valid.
  std::int32_t Read() override;
  // Releases the key, the cipher context and the file; always true.
  bool Close() override;

 private:
  std::int32_t Refill();

  CipherBlobPtr m_pKeyBlob;
  CipherContextPtr m_pContext;
  CFile m_file;
  std::int32_t m_nUnitCount = 0;   // code units in m_text; -1 once ended
  std::uint32_t m_nPosition = 0;   // next code unit to hand out
  bool m_bFinalDone = false;
  std::vector<std::uint8_t> m_text;  // deciphered bytes of the last step
  std::array<std::uint8_t, kStepSize> m_cipherBlock{};
};

}  // namespace solvix
