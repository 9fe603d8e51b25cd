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

#include "platform/errors.h"
#include "streams/input_stream.h"
#include "text/codepage.h"
#include "text/text.h"

namespace solvix {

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

// The line assembly both readers share. It takes units from the stream in
// batches (InputStream::ReadUnits) and looks one unit ahead of the line, so
// no unit is read twice; the end of the data, once seen, stays the end.
class CLineAssembler {
 protected:
  explicit CLineAssembler(InputStream* stream) : m_pStream(stream) {}

  // The next unit without taking it; -1 at the end of the data.
  std::int32_t Peek() { return m_nNext < m_nEnd ? m_units[m_nNext] : Refill(); }
  // Takes the unit Peek gave (never -1).
  void Take() { ++m_nNext; }

  // Takes the units of one line. Runs of units that are neither line breaks
  // nor `special` go to `addRun` in one piece; a special unit goes to
  // `addSpecial`, which may take more units itself. Every special unit has a
  // bit of `specialBits` set (the mask is for four units at once; 0 when no
  // unit is special). False when the data had ended before any unit, break
  // units included, was taken.
  template <typename Special, typename AddRun, typename AddSpecial>
  bool Assemble(std::uint64_t specialBits, Special special, AddRun addRun, AddSpecial addSpecial);

 private:
  std::int32_t Refill();

  InputStream* m_pStream;  // not owned
  bool m_bEnded = false;   // the stream has no more units
  std::size_t m_nNext = 0;
  std::size_t m_nEnd = 0;
  std::array<char16_t, 4096> m_units{};
};

// Lines of 8-bit text. The bytes of a line are converted with the code page
// given to ReadLine and the text is cut at its first zero character. A lead
// byte of a double-byte character always takes the byte after it, whatever it
// is, so a trail byte equal to CR or LF does not break the line.
class CLineReaderA : public ILineReader, private CLineAssembler {
 public:
  // `stream` is not owned and must outlive the reader. `leadByteCodePage` is
  // the code page whose lead bytes are recognised; the system's ANSI code page
  // unless a caller knows better.
  explicit CLineReaderA(InputStream* stream, std::uint32_t leadByteCodePage = kCpAcp);
  virtual ~CLineReaderA() = default;

  bool ReadLine(WString& line, std::uint32_t codePage) override;

 private:
  std::array<bool, 256> m_leadBytes{};  // lead bytes of the code page given at construction
  std::uint64_t m_nLeadByteBits = 0;     // bits every lead byte has, four units at once
  std::string m_bytes;                  // the byte collector, reused from line to line
};

// Lines of UTF-16 text. The first non-empty line loses a leading byte order
// mark (the rule-file stream hands the mark out as its first unit).
class CLineReaderW : public ILineReader, private CLineAssembler {
 public:
  explicit CLineReaderW(InputStream* stream);  // not owned
  virtual ~CLineReaderW() = default;

  bool ReadLine(WString& line, std::uint32_t codePage) override;

 private:
  bool m_bFirstLine = false;  // the byte order mark test has been done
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
