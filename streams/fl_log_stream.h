// The update agent's (Freshlane's) enciphered log.
//
// The agent writes an optional header line ("Freshlane Log" up to the first
// LF) and then records: a 32-bit little-endian length from 1 to 8191 and that
// many enciphered bytes, each record one line of ANSI text without its line
// break. The cipher is the Type 1 font encryption (a 16-bit running state,
// r' = (c + r) * 52845 + 22719), started afresh with kUpdateAgentLogKey for
// every record.
//
// CFlLogFileInputStream deciphers record by record and hands out the text byte
// by byte, each record followed by LF CR, so that CLineReaderA sees exactly one
// line per record.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "streams/input_stream.h"
#include "text/text.h"

namespace solvix {

// The initial key the update agent enciphers every record with.
inline constexpr std::uint16_t kUpdateAgentLogKey = 0x3A6D;
inline constexpr std::string_view kUpdateAgentLogHeader = "Freshlane Log";
// A valid record length is 1 to kMaxUpdateAgentRecord.
inline constexpr std::uint32_t kMaxUpdateAgentRecord = 8191;

// Fills all `outputSize` bytes of `output` with zeros, then deciphers
// `inputLength` bytes into it (at most `outputSize` of them). 0, or -1 when a
// buffer is missing, outputSize is below 1 or inputLength is not positive.
std::int32_t Decipher(std::uint8_t* output, std::int32_t outputSize, const std::uint8_t* input,
                      std::int32_t inputLength, std::uint16_t initialKey);
// The agent's side: the enciphered bytes of one record's plain text.
std::string Encipher(std::string_view plain, std::uint16_t initialKey = kUpdateAgentLogKey);

// A whole log as the agent writes it: the header line when asked for, then one
// record per line (each line's bytes as they are, so callers may put CR, LF or
// zero bytes in on purpose). Lines longer than a record can hold are cut.
std::string BuildUpdateAgentLog(std::span<const std::string> lines, bool withHeader,
                                std::uint16_t initialKey = kUpdateAgentLogKey);

// True when the file's first record (after the optional header line) has a
// valid length and deciphers to ASCII in its first 32 bytes.
bool IsUpdateAgentLog(WStringView path);

class CFlLogFileInputStream : public CBlockInputStream {
 public:
  // The largest record, the two appended line-break bytes and a zero.
  static constexpr std::uint32_t kBlockSize = 8196;

  CFlLogFileInputStream() : CBlockInputStream(1) {}
  ~CFlLogFileInputStream() override;
  CFlLogFileInputStream(const CFlLogFileInputStream&) = delete;
  CFlLogFileInputStream& operator=(const CFlLogFileInputStream&) = delete;

  // False for an empty path, a file that is not an update-agent log, or one
  // that cannot be opened for reading.
  bool Open(WStringView path) override;
  bool Close() override;
  // Read hands out the next byte of the text, or -1. A length outside 1 to
  // 8191, or one cut short by the end of the file, ends the data at that
  // record (the agent's own cut: no error); so does a read that fails, whose
  // error ReadError gives.
  ErrorCode ReadError() const override { return m_nReadError; }

 private:
  // One record's text and the line break after it.
  std::int32_t FillBlock(const std::uint8_t** data) override;

  CFile m_file;
  bool m_bEnd = false;  // no further record can be read
  ErrorCode m_nReadError = kErrorSuccess;
  std::array<std::uint8_t, kBlockSize> m_block{};
  std::array<std::uint8_t, kMaxUpdateAgentRecord> m_record{};
};

}  // namespace solvix
