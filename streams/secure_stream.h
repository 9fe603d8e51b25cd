// The enciphered rule files (product.db, the trouble files).
//
// On disk a rule file is UTF-16LE text with its byte order mark, enciphered
// with AES-256 in ECB mode with PKCS#7 padding. CSecureUnicodeFileInputStream
// deciphers it on the fly in steps of 256 bytes and hands out one UTF-16 code
// unit per Read, or a batch of them per ReadUnits (the mark included:
// CLineReaderW removes it).
//
// The key is 32 hexadecimal-digit characters whose character codes, one byte
// each, are the 256-bit key as they stand (the text is not hex-decoded). The
// program reads the text from its settings (Data\Solvara.ini, section
// "Rules", key "FileKey") and hands the parsed key to every stream; the rule
// files must be enciphered with the same text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
// The same for plain bytes as they are (no mark added).
std::string EncipherRuleBytes(const RuleFileKey& key, std::string_view plain);

class CSecureUnicodeFileInputStream : public CBlockInputStream {
 public:
  // The file is deciphered in steps of this many bytes: a step of a whole
  // kStepSize bytes is an update, a shorter one (the end of the file) the
  // final step. Every update leaves the last 32 bytes for the next step, so
  // the block with the padding is always deciphered by the final step.
  static constexpr std::uint32_t kStepSize = 256;
  // The file is read this much at a time: a system call costs about as much
  // as deciphering a few kilobytes. ReadUnits deciphers as many whole steps
  // as the caller has room for in one update, straight from this buffer into
  // the caller's units: the output and what the updates hold back are the
  // same as step by step, at a fraction of the cost per byte. Read, and the
  // last few units of a batch, take one step at a time.
  static constexpr std::uint32_t kReadSize = 1024 * kStepSize;

  explicit CSecureUnicodeFileInputStream(const RuleFileKey& key);
  ~CSecureUnicodeFileInputStream() override;
  CSecureUnicodeFileInputStream(const CSecureUnicodeFileInputStream&) = delete;
  CSecureUnicodeFileInputStream& operator=(const CSecureUnicodeFileInputStream&) = delete;

  // False for an empty path, after Close (the key is gone then: one stream
  // serves one file), for a file that cannot be opened, or when the cipher
  // cannot be set up.
  bool Open(WStringView path) override;
  // The same over a whole rule file already in memory: the bytes whose
  // digest the signed manifest vouched for are the bytes deciphered, with no
  // second look at the file. False when the cipher cannot be set up.
  bool OpenBytes(std::string bytes);
  // Releases the key, the cipher context and the file; always true.
  bool Close() override;
  // True once a step has failed to decipher: the data ended early, and when
  // the key was wrong everything handed out before was noise. Only a failed
  // final step tells a wrong key apart from a right one.
  bool HasFailed() const { return m_bFailed; }
  // Why the last Open said false: the file's error when it could not be
  // opened (5 access denied, 222 no regular file, ...), else 11 (no cipher).
  ErrorCode OpenError() const { return m_nOpenError; }

  // Read hands out the next code unit, or -1. A step that fails to decipher
  // (a wrong key, bad padding, a length that is not whole blocks) ends the
  // stream; the text handed out before it stays valid. That loses at most
  // the last 32 to 287 bytes of the file.

 private:
  std::int32_t FillBlock(const std::uint8_t** data) override;
  std::size_t FillUnits(char16_t* units, std::size_t max) override;
  // Whole steps of ciphertext ready in m_pCipher, after reading more of the
  // file when less than a step is left.
  std::size_t WholeSteps();
  void TopUp();
  // What Open and OpenBytes share once the source is there.
  bool Start();
  bool IsReading() const;

  CipherBlobPtr m_pKeyBlob;
  CipherContextPtr m_pContext;
  CFile m_file;
  bool m_bFinalDone = false;
  bool m_bFailed = false;
  ErrorCode m_nOpenError = kErrorSuccess;
  std::vector<std::uint8_t> m_text;  // deciphered bytes of the last step
  std::unique_ptr<std::uint8_t[]> m_pCipher;  // kReadSize bytes of the file
  std::size_t m_nCipherPos = 0;               // next byte of m_pCipher to decipher
  std::size_t m_nCipherEnd = 0;               // bytes read into m_pCipher
  bool m_bFileEnded = false;           // the file has nothing more to read
  // OpenBytes: the file's bytes, handed to m_pCipher as the file would be.
  std::string m_strBytes;
  std::size_t m_nBytesPos = 0;
  bool m_bFromBytes = false;
};

}  // namespace solvix
