// Unit-at-a-time input from a file.
//
// An InputStream hands out one unit per Read call: a byte (0 to 255) or a
// UTF-16 code unit (0 to 65535). Units are never negative; -1 alone means the
// data has ended or reading failed, and once a stream has returned -1 it keeps
// returning it. A stream serves one file: it is created closed, opened once,
// read to its end and closed (its destructor closes it when need be).
//
// The line readers (line_reader.h) sit on top and assemble lines. They take
// units through ReadUnits, which hands out what Read would, many at a time,
// and bytes of 8-bit streams through ReadBytes, where the stream keeps them:
// a call per unit costs more than the rest of the reading on large files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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
  // The error of the read that ended the data before the end of the file;
  // kErrorSuccess while no read has failed. A line search needs it: a file
  // that ended early has not shown all its lines.
  virtual ErrorCode ReadError() const { return kErrorSuccess; }
  // The next units, up to `max` of them, into `units`: the same units that
  // calls of Read would give, in order. Fewer than `max` only at the end of
  // the data; 0 once it has ended. This fallback calls Read per unit.
  virtual std::size_t ReadUnits(char16_t* units, std::size_t max);

  // What ReadBytes answers for a stream that does not hand out bytes in blocks.
  static constexpr std::size_t kNoBytes = static_cast<std::size_t>(-1);
  // A stream of bytes hands out its next bytes where they lie in its own
  // block: the first through *bytes, their number as the result (0 once the
  // data has ended), valid until the next call on the stream; they are the
  // bytes that calls of Read would give. Other streams answer kNoBytes and
  // are read through ReadUnits.
  virtual std::size_t ReadBytes(const std::uint8_t** /*bytes*/) { return kNoBytes; }
};

// The common part of the file streams: units are handed out of a block that
// the stream refills when it is used up. A block that holds no whole unit ends
// the data.
class CBlockInputStream : public InputStream {
 public:
  std::int32_t Read() final;
  std::size_t ReadUnits(char16_t* units, std::size_t max) final;
  // The rest of the block for a byte stream; kNoBytes for a UTF-16 one.
  std::size_t ReadBytes(const std::uint8_t** bytes) final;

 protected:
  // 1 for byte streams, 2 for UTF-16LE streams.
  explicit CBlockInputStream(std::uint32_t unitSize) : m_nUnitSize(unitSize) {}

  // The next block: its bytes through *data and their number as the result;
  // below 1 (or fewer bytes than a unit) ends the data. An odd last byte of a
  // UTF-16 block is dropped.
  virtual std::int32_t FillBlock(const std::uint8_t** data) = 0;

  // Called by ReadUnits when the block is used up: a stream that can write
  // its next units straight into the caller's `units` (room for `max`) does
  // so and returns how many it wrote; 0 leaves it to FillBlock. The units
  // are the ones FillBlock would have given next.
  virtual std::size_t FillUnits(char16_t* /*units*/, std::size_t /*max*/) { return 0; }

  // Open starts afresh; Close ends the data so nothing buffered is handed out.
  void StartUnits() {
    m_nCount = 0;
    m_nPosition = 0;
  }
  void EndUnits() {
    m_nCount = -1;
    m_nPosition = 0;
  }

 private:
  bool NextBlock();
  std::int32_t UnitAt(std::int32_t index) const {
    return m_nUnitSize == 1 ? m_pData[index] : m_pData[2 * index] | (m_pData[2 * index + 1] << 8);
  }

  const std::uint8_t* m_pData = nullptr;
  std::int32_t m_nCount = 0;     // units in the block; -1 after the end
  std::int32_t m_nPosition = 0;  // next unit to hand out
  std::uint32_t m_nUnitSize;
};

// Blocks of the file streams. Large blocks because report files run to
// hundreds of megabytes and a system call per few kilobytes cost a sixth of
// the parse time; on the heap (allocated at Open) because streams live on
// thread stacks.
class CFileBlock {
 public:
  static constexpr std::uint32_t kBlockSize = 64 * 1024;  // bytes

  // False when the block cannot be allocated.
  bool Allocate();
  // The next bytes of `file` as FillBlock gives them.
  std::int32_t Fill(CFile& file, const std::uint8_t** data);
  // The error of the read that ended the data, as InputStream::ReadError.
  ErrorCode ReadError() const { return m_nReadError; }

 private:
  std::unique_ptr<std::uint8_t[]> m_pBytes;
  ErrorCode m_nReadError = kErrorSuccess;
};

// Bytes of a file, read in blocks of CFileBlock::kBlockSize.
class CFileInputStream : public CBlockInputStream {
 public:
  CFileInputStream() : CBlockInputStream(1) {}
  ~CFileInputStream() override;
  CFileInputStream(const CFileInputStream&) = delete;
  CFileInputStream& operator=(const CFileInputStream&) = delete;

  // False for an empty path or a file that cannot be opened for reading.
  bool Open(WStringView path) override;
  bool Close() override;
  ErrorCode ReadError() const override { return m_block.ReadError(); }

 private:
  std::int32_t FillBlock(const std::uint8_t** data) override;

  CFile m_file;
  CFileBlock m_block;
};

// UTF-16LE code units of a file that begins with the byte order mark FF FE.
// The mark itself is not handed out; a file without it cannot be opened.
class CUnicodeFileInputStream : public CBlockInputStream {
 public:
  CUnicodeFileInputStream() : CBlockInputStream(2) {}
  ~CUnicodeFileInputStream() override;
  CUnicodeFileInputStream(const CUnicodeFileInputStream&) = delete;
  CUnicodeFileInputStream& operator=(const CUnicodeFileInputStream&) = delete;

  // False for an empty path, a file that cannot be opened, or one whose first
  // two bytes are not FF FE (the file is then left closed).
  bool Open(WStringView path) override;
  bool Close() override;
  ErrorCode ReadError() const override { return m_block.ReadError(); }

 private:
  std::int32_t FillBlock(const std::uint8_t** data) override;

  CFile m_file;
  CFileBlock m_block;
};

}  // namespace solvix
