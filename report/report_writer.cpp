/*
 * Picks the label texts of a report and turns lines, rows and sections into encoded bytes for a
 * sink. Label choice comes first: a writer is built on a finished label set and only looks texts
 * up in it by identifier. Output of every kind passes through Line, which encodes it into one
 * buffer that Flush hands on. Only Row checks its fields before writing; the other calls write
 * what they are given.
 */
#include "report/report_writer.h"

#include <algorithm>
#include <map>

#include "platform/codepage.h"
#include "platform/profile.h"
#include "streams/rule_key_setting.h"

namespace solvix {
namespace {

bool HasBreak(WStringView text) { return text.find_first_of(u"\r\n") != WStringView::npos; }

// A label stands on a line of its own (a section's), before a tab (a header
// item's) and after a column number: it must survive each.
bool LabelFits(WStringView text) {
  if (text.empty() || HasBreak(text) || text.find(u'\t') != WStringView::npos) return false;
  if (text.front() == u'=' || text.front() == u'-' || text.front() == u'^') return false;
  return Trim(text) == text;
}

}  // namespace

ErrorCode ChooseReportLabels(WStringView settings, CReportLabels* labels, WString* missing) {
  const CProfileText section(settings, kQrnReportLabelSection);
  std::array<WStringArray, kQrnReportLabelCount> candidates;
  // What the reader will make of the texts: each lower-cased text to the
  // last identifier that gave it.
  std::map<WString, std::int32_t> reads;
  // The order matters because a later identifier overwrites an earlier one in `reads`. If "Name"
  // is listed for two identifiers, it belongs to the one loaded last, and the other must fall back
  // on its next text.
  for (const std::int32_t id : kQrnReportLabelLoadOrder) {
    const WString value = section.String(kQrnReportLabelKeys[static_cast<std::size_t>(id)], u"", 4096);
    for (const WString& piece : Split(value, u';')) {
      if (piece.empty()) continue;
      candidates[static_cast<std::size_t>(id)].push_back(piece);
      // Recorded even when the text would fail LabelFits, since it can still take a reading away
      // from another identifier.
      reads.insert_or_assign(ToLower(piece), id);
    }
  }
  for (std::int32_t id = 0; id < kQrnReportLabelCount; ++id) {
    WString& chosen = labels->texts[static_cast<std::size_t>(id)];
    chosen.clear();
    for (const WString& text : candidates[static_cast<std::size_t>(id)]) {
      const auto read = reads.find(ToLower(text));
      if (LabelFits(text) && read != reads.end() && read->second == id) {
        chosen = text;
        break;
      }
    }
    if (chosen.empty()) {
      if (missing) *missing = WString(kQrnReportLabelKeys[static_cast<std::size_t>(id)]);
      // On this return the labels of lower identifiers are already set, this one is empty and
      // higher ones keep what they held, so the set is not usable.
      return kErrorNotFound;
    }
  }
  return kErrorSuccess;
}

ErrorCode ReadReportLabels(const CRuleBundle& bundle, CReportLabels* labels, WString* missing) {
  WString settings;
  if (const ErrorCode error = ReadSettingsText(bundle, &settings); error != kErrorSuccess) return error;
  return ChooseReportLabels(settings, labels, missing);
}

std::string ReportEncoding::Encode(WStringView text) const {
  if (!bUtf16) return WideToMultiByte(text, nCodePage);
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    // Low byte first makes this little-endian whatever the host; a surrogate pair goes out as its
    // two units.
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

std::string ReportEncoding::Start() const { return bUtf16 ? std::string("\xFF\xFE", 2) : std::string(); }

bool RowReadsBack(std::initializer_list<WStringView> fields) {
  if (fields.size() == 0) return false;
  bool empty = true;
  std::size_t index = 0;
  for (const WStringView field : fields) {
    if (HasBreak(field)) return false;
    if (++index < fields.size() && field.find(u'\t') != WStringView::npos) return false;
    if (!field.empty()) empty = false;
  }
  // The line's start is the first field's, or a tab when that one is empty.
  const WStringView first = *fields.begin();
  // Fields that are all empty are refused even though their tabs would make a line. An empty first
  // field lets a second one begin with "=", as the line then starts with a tab.
  if (empty || StartsWith(first, u"=") || StartsWith(first, u"^:")) return false;
  return true;
}

CReportWriter::CReportWriter(const CReportLabels& labels, ReportEncoding encoding, Sink sink)
    : m_labels(labels), m_encoding(encoding), m_sink(std::move(sink)) {
  // The buffer starts with the byte order mark, so a UTF-16 writer sends it even if no line
  // follows.
  m_buffer = m_encoding.Start();
}

// The sink can be called here, so whatever it captures must still be alive, and an exception
// leaving it would end the program.
CReportWriter::~CReportWriter() { Flush(); }

void CReportWriter::Flush() {
  if (m_buffer.empty()) return;
  m_sink(m_buffer);
  m_buffer.clear();
}

void CReportWriter::Line(WStringView text) {
  m_buffer += m_encoding.Encode(text);
  m_buffer += m_encoding.Encode(u"\r\n");
  // Tested only after a whole line, so each chunk the sink gets ends at a line end.
  if (m_buffer.size() >= (1u << 20)) Flush();
}

void CReportWriter::Fields(std::initializer_list<WStringView> fields) {
  WString line;
  bool first = true;
  for (const WStringView field : fields) {
    if (!first) line.push_back(u'\t');
    line.append(field);
    first = false;
  }
  Line(line);
}

void CReportWriter::Fields(const WStringArray& fields) { Line(Join(fields, u"\t")); }

bool CReportWriter::Row(std::initializer_list<WStringView> fields) {
  if (!RowReadsBack(fields)) {
    ++m_nRefused;
    return false;
  }
  Fields(fields);
  return true;
}

void CReportWriter::Columns(std::initializer_list<std::int32_t> ids) {
  WString line = u"^:c:";
  int number = 1;
  for (const std::int32_t id : ids) {
    if (number > 1) line.push_back(u'\t');
    line += Format(u"%d %s", number++, m_labels[id]);
  }
  Line(line);
}

void CReportWriter::BeginSection(std::int32_t id) {
  Line(m_labels[id]);
  Line(kReportFrame);
}

void CReportWriter::EndSection() { Line(kReportFrame); }

void CReportWriter::Underlined(WStringView text) {
  Line(text);
  // A seven-unit label gets seven dashes, an empty one gets one, and a label longer than the rule
  // gets the whole rule.
  Line(kReportRule.substr(0, std::max<std::size_t>(text.size(), 1)));
}

void WriteReportHeader(CReportWriter& writer, const ReportHeader& header) {
  if (!writer.Encoding().bUtf16) writer.Line(Format(u"^:cp:%u", writer.Encoding().nCodePage));
  // Goes through Line because Row refuses anything that begins with "^:".
  writer.Line(u"^:dt:" + header.strDatePattern + u"\t" + header.strAm + u"\t" + header.strPm);
  const std::pair<std::int32_t, const WString*> items[] = {
      {IDS_ROOT_DATETIME, &header.strReportTime}, {IDS_ROOT_OS, &header.strOs}, {IDS_ROOT_IE, &header.strIeVersion}};
  for (const auto& [id, value] : items) {
    // A value holding a line break is dropped here and shows only in RefusedRows; a tab passes, as
    // the value is the last field.
    if (!value->empty()) writer.Row({writer.Labels()[id], *value});
  }
  writer.Line(kReportFrame);
}

}  // namespace solvix
