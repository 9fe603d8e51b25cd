// The lines of a report file, as views into the file's text.
//
// The report reader keeps most rows of a report (files, modules, processes,
// services) as the very text of their lines. Rather than copying each line
// out of the file into a string and then into a table's arena, the reader
// hands out views, and a kept row stays where it was read:
//  - a UTF-16 file (FF FE) is mapped into memory where the system can
//    (platform/file_map.h): lines are views into the file's own pages, and a
//    mapping that holds a kept row goes to the reader's arena. Where it cannot
//    be mapped (or when told to read blocks) it is read into large blocks of
//    its text; a block that holds a kept row goes to the arena whole, the
//    others are reused;
//  - an 8-bit file in a single-byte code page is mapped or read in blocks of
//    bytes, the same way, and each line converted into a block of text that
//    goes to the arena when it holds a kept row; a row kept as the line's
//    bytes (KeepText) keeps the mapping or the block of bytes instead;
//  - anything else (double-byte code pages, the update agent's enciphered
//    logs) is read through CLineReaderAuto, one line at a time, and a kept
//    line is copied.
//
// Lines are exactly the lines of CLineReaderAuto (line_reader.h): the same
// breaks (two consecutive break units form one), the same byte order mark
// rule, the same conversion and cut at a zero character of 8-bit text, the
// same decoding of encoded lines.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/errors.h"
#include "platform/file.h"
#include "platform/file_map.h"
#include "report/kept_text.h"
#include "report/text_map.h"
#include "streams/line_reader.h"
#include "text/text.h"

namespace solvix {

// The unread rest of a file's text in a buffer of units (UTF-16 code units
// or bytes), and the search for the next line in it.
template <typename Unit>
struct ReportLineWindow {
  const Unit* units = nullptr;
  std::size_t begin = 0;    // start of the next line
  std::size_t scanned = 0;  // units from `begin` known to hold no break
  std::size_t end = 0;      // units in the buffer
  bool breakPending = false;  // a line ended at a break unit that may pair with the next unit
  bool lastLineOpen = false;  // the data ended without a break after its last line
  bool tooLong = false;       // a line ran over kMaxLineBytes: the data ended there

  static constexpr std::size_t kMaxUnits = kMaxLineBytes / sizeof(Unit);

  // The next line, without its break, as [*line, *line + *size) in `units`.
  // `refill` moves the unfinished line to the start of a buffer, reads more
  // after it and sets `units`, `begin` (0) and `end`; false when nothing more
  // could be read. False at the end of the data, and at a line longer than
  // kMaxUnits, before more than that is read into the buffer.
  template <typename Refill>
  bool Next(Refill&& refill, const Unit** line, std::size_t* size);
};

class CReportText {
 public:
  // Units per block; tests give small blocks to put lines across block ends.
  static constexpr std::size_t kBlockUnits = 1 << 20;  // 2 MB
  // Files below this size are not mapped by kAuto: a mapping of a few pages
  // costs more than reading them (the unmapping flushes the address space
  // on every processor the program runs on), and a scan of many small
  // reports would pay it for each.
  static constexpr std::uint64_t kMapFromBytes = std::uint64_t{1} << 20;
  // How a file is read: UTF-16 files mapped where the system can (kMapped),
  // or into blocks; kAuto maps a UTF-16 file of kMapFromBytes or more and
  // reads a smaller one into blocks; or every file through CLineReaderAuto
  // (the reference the tests compare the others with). Blocks are never
  // larger than the file needs.
  enum class Reading { kAuto, kMapped, kBlocks, kLineReader };

  // Kept text goes to `keep`, which must outlive every view kept. Where
  // `keptBytes` is given, KeepText may keep an 8-bit line as its bytes: the
  // first such line sets the table they convert by, and a line of another
  // code page after it is kept converted.
  explicit CReportText(CTextArena* keep, std::size_t blockUnits = kBlockUnits, Reading reading = Reading::kAuto,
                       KeptByteTable* keptBytes = nullptr);
  ~CReportText();
  CReportText(const CReportText&) = delete;
  CReportText& operator=(const CReportText&) = delete;

  // The errors of CLineReaderAuto::Open: 2 when the file does not exist or
  // cannot be read as the kind of text it begins like, the system's error
  // when it cannot be opened, 0 on success.
  ErrorCode Open(WStringView path);
  // Reads text already in memory (the bytes of a whole file) as Open reads
  // a mapped file of those bytes: lines are views into them, so the bytes
  // must outlive every view kept. An update-agent log is not recognised
  // here (it is read as 8-bit text), and 8-bit text whose ANSI code page has
  // double-byte characters is refused (kErrorNotSupported), as Open reads it
  // through the line reader.
  ErrorCode OpenBytes(std::string_view bytes);

  // The next line, without its break; false at the end of the data. The view
  // is valid until the next call unless it is kept. `codePage` is used for
  // 8-bit files only (0 is the ANSI code page).
  bool Next(WStringView* line, std::uint32_t codePage);

  // The same text as `line` (a view Next gave last, or part of it) that stays
  // valid as long as the arena given at construction.
  WStringView Keep(WStringView line);
  // The same, as the bytes of the line where it is 8-bit text that converts
  // byte by byte by the table of the kept bytes (see the constructor), else
  // as Keep keeps it.
  CKeptText KeepText(WStringView line);

  // Once Next has said false: 0 at the end of the file, kErrorInvalidData
  // (13) when a line ran over kMaxLineBytes and the data ended there.
  ErrorCode Status() const;

  // The size of the file opened, in bytes (0 before Open).
  std::uint64_t FileSize() const { return m_nFileSize; }
  // How the file ended, once Next has said it did: a UTF-16 file with a last
  // odd byte, or a last line without its break (a file cut short, as a
  // collector never leaves one).
  bool OddByteAtEnd() const { return m_bUnicode && m_nFileSize % 2 != 0; }
  bool LastLineOpen() const {
    if (m_pLines) return m_bTailOpen;
    return m_bEightBit ? m_bytes.lastLineOpen : m_units.lastLineOpen;
  }

 private:
  // Maps a UTF-16 file; false when it cannot be (the file is read into blocks).
  bool MapUnits(WStringView path);
  // Maps an 8-bit file; false when it cannot be.
  bool MapBytes(WStringView path);
  // The block for a file of `fileUnits`: the whole file and one unit more
  // (so the read that finds its end needs no second block), at most the
  // block size given; the block size when the file's size is not known.
  std::size_t BlockUnitsFor(std::uint64_t fileUnits) const {
    if (fileUnits == 0 || fileUnits >= m_nBlockUnits) return m_nBlockUnits;
    return std::max<std::size_t>(static_cast<std::size_t>(fileUnits) + 1, 2);
  }
  bool RefillUnits();
  bool RefillBytes();
  bool NextEightBit(WStringView* line, std::uint32_t codePage);
  // The conversion table of a single-byte code page, or nullptr when the
  // code page's text does not convert byte by byte.
  const std::array<char16_t, 256>* ByteTable(std::uint32_t codePage);
  // Room for `units` in the text block of converted lines.
  char16_t* TextRoom(std::size_t units);
  void ReleaseBlock();
  WStringView Finish(WStringView line);

  CTextArena* m_pKeep;
  std::size_t m_nBlockUnits;
  Reading m_reading;
  std::uint64_t m_nFileSize = 0;
  bool m_bOpened = false;     // a file has been given (and found)
  bool m_bUnicode = false;    // the file begins with the UTF-16 byte order mark
  bool m_bTailOpen = false;   // read line by line: the file's last unit is no break
  bool m_bFirstLine = false;  // the byte order mark test has been done

  // UTF-16 files: the window over the mapping or over the block.
  ReportLineWindow<char16_t> m_units;
  std::unique_ptr<CFileView> m_pView;  // the mapping, until the arena takes it
  bool m_bMapped = false;
  CFile m_file;
  std::unique_ptr<char16_t[]> m_pBlock;
  std::size_t m_nCapacity = 0;  // units of m_pBlock
  bool m_bOddByte = false;      // a byte of the next unit has been read (at the window's end)
  bool m_bEnded = false;        // the file has no more bytes
  bool m_bKept = false;         // the block or the mapping holds kept text

  // 8-bit files: bytes mapped or read into a block, reused unless it holds
  // kept bytes; lines converted into text blocks.
  bool m_bEightBit = false;
  KeptByteTable* m_pKeptBytes;
  bool m_bBytesKept = false;      // m_pByteBlock holds kept bytes
  bool m_bTableKeepable = false;  // m_table is the table of the kept bytes, or may become it
  // The last line converted by the table: its text and its bytes.
  const char16_t* m_pLineText = nullptr;
  std::size_t m_nLineUnits = 0;
  const char* m_pLineBytes = nullptr;
  ReportLineWindow<char> m_bytes;
  std::uint64_t m_nBytesRead = 0;  // bytes of the file read into m_pByteBlock so far
  std::unique_ptr<char[]> m_pByteBlock;
  std::size_t m_nByteCapacity = 0;
  CLargeBlock m_text;  // converted lines
  char16_t* m_pText = nullptr;
  std::size_t m_nTextCapacity = 0;
  std::size_t m_nTextUsed = 0;  // units of kept text at the block's start
  std::uint32_t m_nTableCodePage = 0;
  bool m_bTableValid = false;  // m_table converts m_nTableCodePage
  bool m_bTableUsable = false;
  bool m_bTableAscii = false;  // m_table gives every byte below 0x80 its own number
  std::array<char16_t, 256> m_table{};

  // The other files.
  std::unique_ptr<CLineReaderAuto> m_pLines;

  WString m_strLine;  // a decoded line, or a line of the other files
};

}  // namespace solvix
