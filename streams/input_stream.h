// Unit-at-a-time input from a file.
//
// An InputStream hands out one unit per Read call: a byte (0 to 255) or a
// UTF-16 code unit (0 to 65535). Units are never negative; -1 alone means the
// data has ended or reading failed, and once a stream has returned -1 it keeps
// returning it. A stream serves one file: it is created closed, opened once,
// read to its end and closed (its destructor closes it when need be).
//
// The line readers (line_reader.h) sit on top and assemble lines; the streams
// read the file in blocks so that the per-unit call stays cheap.
#pragma once

#include <array>
#include <cstdint>

#include "platform/file.h"
#include "text/text.h"

namespace solvix {

class InputStream {
 public:
  virtual ~InputStream() = default;
  // True when the stream is ready to hand out units.
  virtual bool Open(WStringView path) = 0;
  // The next unit, or -1 at the end of the data (a read error counts as the end).
  virtual std::int32_t Read() = 0;
  // False when no file was open, else true.
  virtual bool Close() = 0;
};

// Bytes of a file, read in blocks of 4096.
class CFileInputStream : public InputStream {
 public:
  static constexpr std::uint32_t kBlockSize = 4096;

  CFileInputStream() = default;
  ~CFileInputStream() override;
  CFileInputStream(const CFileInputStream&) = delete;
  CFileInputStream& operator=(const CFileInputStream&) = delete;

  // False for an empty path or a file that cannot be opened for reading.
  bool Open(WStringView path) override;
  std::int32_t Read() override;
  bool Close() override;

 private:
  CFile m_file;
  std::int32_t m_nCount = 0;     // valid bytes in m_buffer; -1 after the end
  std::int32_t m_nPosition = 0;  // next byte to hand out
  std::array<std::uint8_t, kBlockSize> m_buffer{};
};

// UTF-16LE code units of a file that begins with the byte order mark FF FE.
// The mark itself is not handed out; a file without it cannot be opened.
class CUnicodeFileInputStream : public InputStream {
 public:
  static constexpr std::uint32_t kBlockSize = 8192;  // bytes, 4096 code units

  CUnicodeFileInputStream() = default;
  ~CUnicodeFileInputStream() override;
  CUnicodeFileInputStream(const CUnicodeFileInputStream&) = delete;
  CUnicodeFileInputStream& operator=(const CUnicodeFileInputStream&) = delete;

  // False for an empty path, a file that cannot be opened, or one whose first
  // two bytes are not FF FE (the file is then left closed).
  bool Open(WStringView path) override;
  std::int32_t Read() override;
  bool Close() override;

 private:
  CFile m_file;
  std::int32_t m_nCount = 0;     // valid code units in m_buffer; -1 after the end
  std::int32_t m_nPosition = 0;  // next code unit to hand out
  std::array<std::uint8_t, kBlockSize> m_buffer{};
};

}  // namespace solvix
