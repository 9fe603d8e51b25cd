// Writes a system report in the layout the reader takes (qrn_rpt_info.h):
// header lines, section labels with their framing, column header lines and
// rows, each line ended by CR LF.
//
// The layout has no escapes: a field is the text between two tabs, a line
// ends at a line break, and a line's first characters decide what it is
// ("=" closes a section, "^:" is a control line, an empty line ends a block).
// So the writer refuses a row that would not read back as written rather
// than write it altered: `Row` answers false and writes nothing. What such a
// row would have been is lost from the report, not disguised in it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "platform/errors.h"
#include "report/report_ids.h"
#include "streams/rule_bundle.h"
#include "text/text.h"

namespace solvix {

// The label text written for each identifier.
struct CReportLabels {
  std::array<WString, kQrnReportLabelCount> texts;

  const WString& operator[](std::int32_t id) const { return texts[static_cast<std::size_t>(id)]; }
};

// The labels of a settings text's "[QrnReport]" section: for each identifier
// the first of its texts (joined with ";") that the reader maps back to that
// identifier and that can stand on a line of its own (no tab or line break,
// no blank at either end, not beginning with "=", "-" or "^"). A settings
// text that leaves an identifier without such a text gives kErrorNotFound
// and `missing` (when given) the key's name: a report without one of its
// labels would lose that section or column unseen.
ErrorCode ChooseReportLabels(WStringView settings, CReportLabels* labels, WString* missing = nullptr);
// The same from the data folder's settings file, read through the bundle
// (ReadSettingsText's errors).
ErrorCode ReadReportLabels(const CRuleBundle& bundle, CReportLabels* labels, WString* missing = nullptr);

// How the report's text is stored: UTF-16LE with a byte order mark, or 8-bit
// text in a code page announced by a "^:cp:" header line.
struct ReportEncoding {
  bool bUtf16 = true;
  std::uint32_t nCodePage = 0;  // for 8-bit text

  static ReportEncoding Utf16() { return {true, 0}; }
  static ReportEncoding CodePage(std::uint32_t codePage) { return {false, codePage}; }
  std::string Encode(WStringView text) const;  // one line, without its break
  std::string Start() const;                   // the byte order mark, or nothing
};

// The framing line under a section's label and the one that closes it; the
// rule under a block's title.
inline constexpr WStringView kReportFrame = u"================================================================";
inline constexpr WStringView kReportRule = u"----------------------------------------------------------------";

// Whether `fields` written as one row read back as those fields: no line
// break anywhere, no tab but in the last field (which takes the rest of the
// line), and a line that is neither empty nor begins with "=" or "^:".
bool RowReadsBack(std::initializer_list<WStringView> fields);

// Emits report lines, each ended by CR LF, to a sink of encoded bytes.
class CReportWriter {
 public:
  using Sink = std::function<void(const std::string& bytes)>;

  CReportWriter(const CReportLabels& labels, ReportEncoding encoding, Sink sink);
  ~CReportWriter();  // flushes
  CReportWriter(const CReportWriter&) = delete;
  CReportWriter& operator=(const CReportWriter&) = delete;

  // One line as it stands (the caller vouches for its shape).
  void Line(WStringView text);
  void Blank() { Line(u""); }
  // Tab-separated fields as they stand.
  void Fields(std::initializer_list<WStringView> fields);
  void Fields(const WStringArray& fields);
  // A data row, refused (false, nothing written, counted) when it would not
  // read back as these fields (RowReadsBack).
  bool Row(std::initializer_list<WStringView> fields);
  std::size_t RefusedRows() const { return m_nRefused; }
  // "^:c:1 Name\t2 Path..." (every column numbered, as the reader expects).
  // The reader drops two characters before each label, so at most nine.
  void Columns(std::initializer_list<std::int32_t> ids);
  // The label line of a section and its framing line.
  void BeginSection(std::int32_t id);
  // The "=" line that closes a section.
  void EndSection();
  // A label with a "-" line under it (subsections of the process section).
  void Underlined(WStringView text);
  const CReportLabels& Labels() const { return m_labels; }
  const ReportEncoding& Encoding() const { return m_encoding; }
  void Flush();

 private:
  const CReportLabels& m_labels;
  ReportEncoding m_encoding;
  Sink m_sink;
  std::string m_buffer;
  std::size_t m_nRefused = 0;
};

// The header: the code page line for 8-bit text, the date picture with its
// designators, the labelled items given (report time, system, browser) and
// the "=" line that ends it. An item with an empty value is left out.
struct ReportHeader {
  WString strDatePattern = u"yyyy-MM-dd tt h:mm:ss";
  WString strAm = u"AM";
  WString strPm = u"PM";
  WString strReportTime;  // in the date picture
  WString strOs;
  WString strIeVersion;  // e.g. "Internet Explorer 11 (11.0.19041.1566)"
};
void WriteReportHeader(CReportWriter& writer, const ReportHeader& header);

}  // namespace solvix
