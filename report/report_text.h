// The lines of a report file, as views into large blocks of its text.
//
// The report reader keeps most rows of a report (files, modules, processes,
// services) as the very text of their lines. Rather than copying each line
// out of the file's block into a string and then into a table's arena, the
// reader reads the file into large blocks and hands out views into them; a
// block that holds a kept row goes to the reader's arena whole, the others
// are reused. For a report that is mostly rows this keeps the text once and
// copies each unit once (out of the file).
//
// Lines are exactly the lines of CLineReaderAuto (line_reader.h): the same
// breaks (two consecutive break units form one), the same byte order mark
// rule, the same decoding of encoded lines. UTF-16 files (FF FE) take the
// block path; other files are read through CLineReaderAuto, one line at a
// time, and a kept line is copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/errors.h"
#include "platform/file.h"
#include "report/text_map.h"
#include "streams/line_reader.h"
#include "text/text.h"

namespace solvix {

class CReportText {
 public:
  // Units per block; tests give small blocks to put lines across block ends.
  static constexpr std::size_t kBlockUnits = 1 << 20;  // 2 MB

  // Kept text goes to `keep`, which must outlive every view kept.
  explicit CReportText(CTextArena* keep, std::size_t blockUnits = kBlockUnits);
  ~CReportText();
  CReportText(const CReportText&) = delete;
  CReportText& operator=(const CReportText&) = delete;

  // The errors of CLineReaderAuto::Open: 2 when the file does not exist or
  // cannot be read as the kind of text it begins like, the system's error
  // when it cannot be opened, 0 on success.
  ErrorCode Open(WStringView path);

  // The next line, without its break; false at the end of the data. The view
  // is valid until the next call unless it is kept. `codePage` is used for
  // 8-bit files only (0 is the ANSI code page).
  bool Next(WStringView* line, std::uint32_t codePage);

  // The same text as `line` (a view Next gave last, or part of it) that stays
  // valid as long as the arena given at construction.
  WStringView Keep(WStringView line);

 private:
  bool NextInBlock(WStringView* line);
  // Moves the unfinished line to the start of a block and reads more of the
  // file after it. False when nothing more could be read.
  bool Refill();
  void ReleaseBlock();
  WStringView Finish(WStringView line);

  CTextArena* m_pKeep;
  std::size_t m_nBlockUnits;

  // The block path (UTF-16 files).
  CFile m_file;
  std::unique_ptr<char16_t[]> m_pBlock;
  std::size_t m_nCapacity = 0;  // units
  std::size_t m_nBegin = 0;     // start of the next line
  std::size_t m_nScanned = 0;   // units from m_nBegin known to hold no break
  std::size_t m_nEnd = 0;       // units read into the block
  bool m_bOddByte = false;      // a byte of the next unit has been read (at m_nEnd)
  bool m_bEnded = false;        // the file has no more bytes
  bool m_bKept = false;         // the block holds kept text
  bool m_bBreakPending = false; // a line ended at a break unit that may pair with the next unit
  bool m_bFirstLine = false;    // the byte order mark test has been done

  // The other files.
  std::unique_ptr<CLineReaderAuto> m_pLines;

  WString m_strLine;  // a decoded line, or a line of the other files
};

}  // namespace solvix
