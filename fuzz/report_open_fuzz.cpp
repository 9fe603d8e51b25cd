// Fuzzes the decision whether a file is a report at all, and the opening of
// reports cut short: what OpenReport answers, held against what the text
// holds.
//
// Input: a flag byte, two bytes of a cut, then the report's text. Bit 0 of
// the flag gives the text as it stands instead of as UTF-16 (see
// Utf16Report); bit 1 puts a section the settings name before the text,
// whose label byte is the text's first; bit 2 cuts the report's bytes
// after as many bytes as the cut says (modulo their number plus one), which
// may end it within a line, a UTF-16 unit or its byte order mark.
//
// What must hold whatever the bytes:
//  - the answer is 0 (a report), 11 (labels, but a header that never ends)
//    or kErrorReportUnrecognized (no label): the file is there;
//  - a text in which no label of the settings occurs, in any case, is no
//    report;
//  - a text that begins with a whole section the settings name is a report;
//  - a UTF-16 report with a last odd byte says it is truncated.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/report_input.h"
#include "report/qrn_rpt_info.h"
#include "report/report_files.h"
#include "report/report_ids.h"
#include "streams/encoded_line.h"

namespace {

using namespace solvix;

constexpr char kNotAscii = '\x01';  // stands for a unit beyond ASCII, which no English label holds

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The label texts of the settings, lower-cased as the reader keeps them.
std::vector<std::string> LabelPieces() {
  const auto english = report_testing::ReportLabels::English();
  std::vector<std::string> pieces;
  for (const WString& text : english.texts) {
    for (const WString& piece : Split(text, u';')) {
      if (piece.empty()) continue;
      std::string lower;
      for (const char16_t c : piece) lower.push_back(c < 0x80 ? LowerAscii(static_cast<char>(c)) : kNotAscii);
      pieces.push_back(lower);
    }
  }
  return pieces;
}

// The report's text as the reader decodes it, lower-cased, each unit beyond
// ASCII as kNotAscii: UTF-16 after the mark FF FE (a last odd byte is no
// unit), else 8-bit text.
std::string AsciiView(std::string_view bytes) {
  std::string view;
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") {
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const unsigned unit = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
      view.push_back(unit < 0x80 ? LowerAscii(static_cast<char>(unit)) : kNotAscii);
    }
    return view;
  }
  for (const char c : bytes) view.push_back(static_cast<unsigned char>(c) < 0x80 ? LowerAscii(c) : kNotAscii);
  return view;
}

// Nothing of a report's own: no label and no header line. An encoded line
// decodes to text of its own, which may hold anything: such a text is not
// judged.
bool HoldsNothingOfAReport(const std::string& view) {
  static const std::vector<std::string> pieces = LabelPieces();  // the same for every input
  if (view.find("^:") != std::string::npos) return false;
  if (view.find(static_cast<char>(kEncodedLineFirst)) != std::string::npos) return false;
  for (const std::string& piece : pieces) {
    if (view.find(piece) != std::string::npos) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t flags = data[0];
  const std::size_t cutAt = static_cast<std::size_t>(data[1]) << 8 | data[2];
  std::string_view text(reinterpret_cast<const char*>(data) + 3, size - 3);

  std::string prefix;
  if ((flags & 2) && !text.empty()) {
    constexpr std::int32_t kSections = IDS_INFO_ETC - IDS_INFO_PRODUCT + 1;
    const std::int32_t id = IDS_INFO_PRODUCT + static_cast<unsigned char>(text[0]) % kSections;
    const WString label = Split(report_testing::ReportLabels::English()[id], u';').at(0);
    prefix = "=\r\n" + ToUtf8(label) + "\r\n=\r\n";
    text.remove_prefix(1);
  }
  std::string report;
  if (flags & 1) {
    report = prefix + std::string(text);
  } else {
    report = fuzz::Utf16Report(prefix + std::string(text));
  }
  // Where the section put first ends, after its label line's break.
  std::size_t sectionEnd = 0;
  if (!prefix.empty()) {
    const std::size_t labelEnd = prefix.size() - 3;  // before "=\r\n"
    sectionEnd = (flags & 1) ? labelEnd : 2 + 2 * labelEnd;
  }
  bool sectionWhole = !prefix.empty();
  if (flags & 4) {
    report.resize(cutAt % (report.size() + 1));
    sectionWhole = sectionWhole && report.size() >= sectionEnd;
  }

  CReportFiles files;
  files.Set(fuzz::kSettingsPath, fuzz::LabelSettings());
  files.Set(u"pc\\r.qrp", report);
  CQrnRptInfo info({WString(fuzz::kSettingsPath), u""}, &files);
  const ErrorCode error = info.OpenReport(u"pc\\r.qrp");
  if (error != kErrorSuccess && error != kErrorBadFormat && error != kErrorReportUnrecognized) __builtin_trap();
  if (error == kErrorSuccess && HoldsNothingOfAReport(AsciiView(report))) __builtin_trap();
  if (sectionWhole && error != kErrorSuccess) __builtin_trap();
  const bool utf16 = report.size() >= 2 && report.compare(0, 2, "\xFF\xFE") == 0;
  if (error == kErrorSuccess && utf16 && report.size() % 2 != 0 && !info.GetContents().IsTruncated()) {
    __builtin_trap();
  }
  return 0;
}
