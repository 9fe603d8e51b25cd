// Lines out of an InputStream.
//
// Line assembly is the same over bytes and over UTF-16 code units: a line ends
// after a line break of one or two units, where any two consecutive break units
// (CR LF, LF CR, LF LF, CR CR) form a single break. So with CR LF files empty
// lines come back as empty strings, while an empty line between two lines that
// end in a bare LF (or a bare CR) is swallowed. A file that ends without a
// break still gives its last line.
//
// Every reader then removes trailing CR/LF and decodes encoded lines (lines the
// trace writes in our Base64 variant, see encoded_line.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/codepage.h"
#include "platform/errors.h"
#include "streams/encoded_line.h"
#include "streams/input_stream.h"
#include "text/text.h"

namespace solvix {

// The longest line any reader hands out, in bytes of the file (UTF-16 text:
// half as many units). Real reports and logs have lines of a few kilobytes;
// a longer line is taken for a file that is no text (a disk image, zeros)
// and ends the data as an error (LineTooLong), instead of a buffer that
// grows with it.
inline constexpr std::size_t kMaxLineBytes = std::size_t{64} << 20;

// The number of units before the first line break unit (CR or LF) among the
// `n` units at `units`; n when there is none.
std::size_t LineBreakOffset(const char16_t* units, std::size_t n);
// The same over `n` bytes of 8-bit text.
std::size_t LineBreakOffset(const char* bytes, std::size_t n);

// Opens a text file for reading as the line readers do: a path that leads to
// no file gives kErrorFileNotFound (2), another failure the system's error.
// Then reads the first two bytes; *unicode tells whether they are FF FE (the
// UTF-16 mark). The file is left after them.
ErrorCode OpenTextFile(WStringView path, CFile* file, bool* unicode);

// Deliberately without a virtual destructor: a reader is deleted by the code
// that created the concrete object (CLineReaderAuto keeps its own through a
// pointer to the concrete type).
class ILineReader {
 public:
  // Fills `line` with the next line and returns true, even for an empty line;
  // false at the end of the data. `codePage` is used only by readers over
  // byte streams (0 is the ANSI code page).
  virtual bool ReadLine(WString& line, std::uint32_t codePage) = 0;

 protected:
  ~ILineReader() = default;
};

// Lines of 8-bit text. The bytes of a line are converted with the code page
// given to ReadLine and the text is cut at its first zero character. A lead
// byte of a double-byte character always takes the byte after it, whatever it
// is, so a trail byte equal to CR or LF does not break the line.
//
// The reader takes the bytes where the stream keeps them (InputStream::
// ReadBytes) and converts each line from there in one piece: a line made of
// bytes from 0x01 to 0x7F only is widened as it stands, when the code page
// allows (CMultiByteConverter::IsAsciiCompatible); only a line that runs over
// the end of a block is copied first. Streams that hand out no bytes are read
// through ReadUnits, each unit taken as a byte.
class CLineReaderA : public ILineReader {
 public:
  // `stream` is not owned and must outlive the reader. `leadByteCodePage` is
  // the code page whose lead bytes are recognised; the system's ANSI code page
  // unless a caller knows better.
  explicit CLineReaderA(InputStream* stream, std::uint32_t leadByteCodePage = kCpAcp);
  virtual ~CLineReaderA();
  CLineReaderA(const CLineReaderA&) = delete;
  CLineReaderA& operator=(const CLineReaderA&) = delete;

  bool ReadLine(WString& line, std::uint32_t codePage) override;
  // True once a line ran over kMaxLineBytes: the data ended there.
  bool LineTooLong() const { return m_bTooLong; }
  // Why the data ended before the end of the file: 13 (kErrorInvalidData)
  // for a line over kMaxLineBytes, 8 when the reader's buffers could not be
  // had, the stream's read error; kErrorSuccess while none of these happened.
  ErrorCode Status() const;

  // Units taken at a time from a stream that hands out no bytes.
  static constexpr std::size_t kUnitBatch = 16 * 1024;

 private:
  // The next block of bytes; false at the end of the data.
  bool Refill();
  // From m_nNext: the index of the line break that ends the line, or m_nEnd.
  // Updates the line's kinds of bytes in *kinds and whether the block ended
  // right after a lead byte (*trailOwed).
  std::size_t Scan(std::size_t from, unsigned* kinds, bool* trailOwed) const;
  // The first CR or LF from `i` on, or m_nEnd, lead bytes aside.
  std::size_t NextBreak(std::size_t i, unsigned* kinds) const;
  // Whether the byte at `at` (m_nEnd included) is the trail byte of a lead
  // byte, parsing characters from `from`, where one starts.
  bool IsTrailByte(std::size_t from, std::size_t at) const;
  void Convert(std::string_view bytes, unsigned kinds, WString& line, std::uint32_t codePage);

  InputStream* m_pStream;  // not owned
  std::array<bool, 256> m_leadBytes{};  // lead bytes of the code page given at construction
  bool m_bLeadBytes = false;             // the code page has lead bytes
  bool m_bLowLeadBytes = false;          // a lead byte below 0x80: every byte is looked up
  const std::uint8_t* m_pBytes = nullptr;  // the block: the stream's or m_pOwn
  std::size_t m_nNext = 0;
  std::size_t m_nEnd = 0;
  bool m_bEnded = false;         // the stream has no more bytes
  bool m_bBreakPending = false;  // the last line ended at the block's last byte, a break
  bool m_bTooLong = false;       // a line ran over kMaxLineBytes
  bool m_bNoMemory = false;      // the buffers for a stream without bytes could not be had
  std::string m_line;            // bytes of a line that runs over the end of a block
  std::unique_ptr<char16_t[]> m_pUnits;    // for streams without bytes: units read
  std::unique_ptr<std::uint8_t[]> m_pOwn;  // and the same as bytes
  std::unique_ptr<CMultiByteConverter> m_pConverter;  // for the code page of the last line
};

// Lines of UTF-16 text. The first non-empty line loses a leading byte order
// mark (the rule-file stream hands the mark out as its first unit). Units are
// taken from the stream in large batches (the rule-file stream deciphers
// straight into them). Each new batch is swept once, a word of kChunk units
// at a time: its break units as bits, then the ones that end a line (a break
// unit that is not the second of a pair), whose places are listed. Reading a
// line then takes the next place from the list, so finding one line's end
// never waits for the line before.
class CLineReaderW : public ILineReader {
 public:
  explicit CLineReaderW(InputStream* stream);  // not owned
  virtual ~CLineReaderW();
  CLineReaderW(const CLineReaderW&) = delete;
  CLineReaderW& operator=(const CLineReaderW&) = delete;

  bool ReadLine(WString& line, std::uint32_t codePage) override;
  // The same line as a view, without copying it: *line stays valid until the
  // next call or the reader's end. A line that lies whole in a batch of units
  // is viewed where it was deciphered or read; one that runs over the end of
  // a batch, and an encoded line, are put together in the reader first.
  // False, leaving *line empty, at the end of the data.
  bool ReadLineView(WStringView* line) {
    // Inline for the usual line, which ends within the batch, is viewed
    // there and needs no more than a look at its first unit.
    if (m_nLine >= m_nLines) return ReadLineViewSlow(line);
    TakeListedLine(line);
    if (!m_bFirstLine || MayBeEncodedLine(*line)) FinishLine(line);
    return true;
  }

  // True once a line ran over kMaxLineBytes: the data ended there.
  bool LineTooLong() const { return m_bTooLong; }
  // As CLineReaderA::Status.
  ErrorCode Status() const;

  // Units asked for at a time.
  static constexpr std::size_t kBatch = 32 * 1024;

  // Units per word of break bits.
  static constexpr std::size_t kChunk = 64;

 private:
  static_assert(kBatch % kChunk == 0);
  static_assert(kBatch + kChunk <= 0xFFFF, "places in the batch are 16-bit");

  bool Refill();
  // Lists the places of the batch's line-ending break units in m_pEnds.
  void FindLineEnds();
  // Past the line-ending break unit at `at`, and past a second break unit
  // right behind it (the unit after the batch is never a break); notes a
  // break that ends the batch.
  void PassBreak(std::size_t at) {
    ++at;
    m_bBreakPending = at == m_nEnd;
    const char16_t next = m_pUnits[at];
    m_nNext = at + static_cast<std::size_t>(next == u'\n' || next == u'\r');
  }
  // The next line of the batch, up to its listed end, and past its break.
  void TakeListedLine(WStringView* line) {
    const std::size_t at = m_pEnds[m_nLine++];
    *line = WStringView(m_pUnits.get() + m_nNext, at - m_nNext);
    PassBreak(at);
  }
  // A line that does not end within the batch, or the end of the data.
  bool ReadLineViewSlow(WStringView* line);
  // The first line's byte order mark, and an encoded line's decoding.
  void FinishLine(WStringView* line);

  InputStream* m_pStream;  // not owned
  // kBatch units and one more; after the units read, zeros to the end of
  // their last word of kChunk (at least one).
  std::unique_ptr<char16_t[]> m_pUnits;
  // The places of the batch's line ends in order, and room for a few more
  // (FindLineEnds writes a word's first places without counting them first).
  std::unique_ptr<std::uint16_t[]> m_pEnds;  // kBatch + 4
  std::size_t m_nNext = 0;
  std::size_t m_nEnd = 0;
  std::size_t m_nLine = 0;   // the next of m_pEnds
  std::size_t m_nLines = 0;  // line ends listed
  // 1 when the batch's last unit ends a line: a break unit first in the next
  // batch is then the second of its pair.
  std::uint64_t m_nEndsLine = 0;
  bool m_bEnded = false;         // the stream has no more units
  bool m_bBreakPending = false;  // the last line ended at the batch's last unit, a break
  bool m_bFirstLine = false;     // the byte order mark test has been done
  bool m_bTooLong = false;       // a line ran over kMaxLineBytes
  WString m_line;                // a line put together by the reader (see ReadLineView)
};

// The reader for every text file that is not a rule file: it looks at the file
// and picks the stream and reader itself. A file that begins with FF FE is
// read as UTF-16; an update-agent log (fl_log_stream.h) through its deciphering
// stream as 8-bit text; anything else as plain 8-bit text.
class CLineReaderAuto : public ILineReader {
 public:
  CLineReaderAuto() = default;
  virtual ~CLineReaderAuto();
  CLineReaderAuto(const CLineReaderAuto&) = delete;
  CLineReaderAuto& operator=(const CLineReaderAuto&) = delete;

  // kErrorAlreadyInitialized (1247) when this reader has been given a file
  // before (even one whose stream then refused it; a missing file does not
  // count);
  // kErrorFileNotFound (2) when the file does not exist or the chosen stream
  // cannot open it; the system's error when the file cannot be opened for
  // reading; 0 on success.
  ErrorCode Open(WStringView path);

  // False before a successful Open and at the end of the data.
  bool ReadLine(WString& line, std::uint32_t codePage) override;
  // True once a line ran over kMaxLineBytes: the data ended there, early.
  bool LineTooLong() const;
  // Why the data ended before the end of the file (CLineReaderA::Status):
  // a search that read to the end has seen every line only when this is
  // kErrorSuccess. kErrorSuccess before Open.
  ErrorCode Status() const;

  // The kinds of file Open can pick.
  enum class Kind { kNone, kUnicode, kUpdateAgentLog, kBytes };
  Kind kind() const { return m_kind; }

 private:
  // The reader is deleted before the stream it reads from.
  std::unique_ptr<InputStream> m_pStream;
  std::unique_ptr<CLineReaderA> m_pReaderA;
  std::unique_ptr<CLineReaderW> m_pReaderW;
  ILineReader* m_pReader = nullptr;
  Kind m_kind = Kind::kNone;
};

}  // namespace solvix
