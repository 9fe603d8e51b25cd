// The questions the report forms of the checks ask. Every lookup lower-cases
// its argument and never trims it.
#include <algorithm>

#include "report/qrn_rpt_info.h"

namespace solvix {
namespace {

template <typename Table>
bool Has(const Table& table, WStringView key) {
  return static_cast<bool>(table.Find(key));
}

// The row under `key` of a table of rows, or of an index over another's.
CFoundRow RowOf(const CSealedRows& table, WStringView key) { return table.Find(key); }
CFoundRow RowOf(const RowTable& table, WStringView key) {
  const CReportRow* row = table.Find(key);
  return row ? CFoundRow(*row) : CFoundRow();
}
CFoundRow RowOf(const RowIndex& table, WStringView key) {
  const CReportRow* const* row = table.Find(key);
  return row ? CFoundRow(**row) : CFoundRow();
}

// A text holding a markup character goes into a CDATA section. A "]]>" in
// the text would end the section there, and what follows would be markup: it
// is split over two sections ("]]" ends one, ">" begins the next).
WString XmlEscape(WStringView text) {
  if (text.find_first_of(u"&<>\"'") == WStringView::npos) return WString(text);
  return u"<![CDATA[" + ReplaceAll(text, u"]]>", u"]]]]><![CDATA[>") + u"]]>";
}

// "%d" of swscanf at the start of *text, moving past it.
bool ScanNumber(WStringView* text, std::uint32_t* value) {
  std::size_t i = 0;
  while (i < text->size() && IsCSpace((*text)[i])) ++i;
  std::int32_t number = 0;
  if (!ScanInt32(text->substr(i), &number)) return false;
  if (i < text->size() && ((*text)[i] == u'+' || (*text)[i] == u'-')) ++i;
  while (i < text->size() && (*text)[i] >= u'0' && (*text)[i] <= u'9') ++i;
  text->remove_prefix(i);
  *value = static_cast<std::uint32_t>(number);
  return true;
}

// Reads `count` numbers separated by `separator`, like "%d.%d.%d.%d".
bool ScanVersion(WStringView text, std::size_t count, char16_t separator, std::uint32_t* parts) {
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) {
      if (text.empty() || text[0] != separator) return false;
      text.remove_prefix(1);
    }
    if (!ScanNumber(&text, &parts[i])) return false;
  }
  return true;
}

}  // namespace

// Every question below answers from the rows that are there; a "not there"
// is noted as the report's lack when the section it needs is missing or cut
// (see TakeLack). A row found in what was read is an answer all the same.
bool CQrnRptInfo::NotThere(ReportSection section) const {
  if (!m_lack && !m_contents.Section(section).bWhole) m_lack = section;
  return false;
}

bool CQrnRptInfo::ExistsFile(WStringView path) const {
  const WString lower = ToLower(path);
  if (Has(m_mapFilesByPath, lower) || Has(m_mapProcessesByPath, lower) || Has(m_mapModulesByPath, lower) ||
      Has(m_mapServicesByImagePath, lower)) {
    return true;
  }
  const WStringView name = PathFileName(lower);
  return m_mapFilesByPath.FindByName(name) || Has(m_mapProcessesByName, name) || m_mapModulesByPath.FindByName(name) ||
         Has(m_mapServicesByImageFile, name) || NotThere(ReportSection::kFiles);
}

bool CQrnRptInfo::GetFileField(WStringView path, std::int32_t column, WString* out) const {
  out->clear();
  const WString lower = ToLower(path);
  const WStringView name = PathFileName(lower);
  struct Source {
    CFoundRow row;
    ColumnKind kind;
  };
  const Source sources[] = {
      {RowOf(m_mapFilesByPath, lower), kColFile},       {RowOf(m_mapProcessesByPath, lower), kColProcess},
      {RowOf(m_mapModulesByPath, lower), kColModule},   {m_mapFilesByPath.FindByName(name), kColFile},
      {RowOf(m_mapProcessesByName, name), kColProcess}, {m_mapModulesByPath.FindByName(name), kColModule},
      {RowOf(m_mapServicesByImageFile, name), kColService},
  };
  for (const Source& source : sources) {
    const ColumnList& columns = m_columns[source.kind];
    if (!source.row || std::find(columns.begin(), columns.end(), column) == columns.end()) continue;
    GetColumnValue(column, columns, *source.row, out);
    return !out->empty();
  }
  return false;
}

bool CQrnRptInfo::GetFileAttr(WStringView path, std::uint32_t* attributes) const {
  *attributes = 0;
  WString text;
  if (!LookupRowValue(RowOf(m_mapFilesByPath, ToLower(path)), IDS_COL_ATTR, m_columns[kColFile], &text) ||
      text.empty()) {
    return NotThere(ReportSection::kFiles);
  }
  struct Letter {
    char16_t letter;
    std::uint32_t bit;
  };
  static constexpr Letter kLetters[] = {{u'a', 0x20},  {u'c', 0x800}, {u'd', 0x10},  {u'h', 0x2},
                                        {u'n', 0x80},  {u'o', 0x1000}, {u'r', 0x1},  {u'p', 0x400},
                                        {u'f', 0x200}, {u's', 0x4},   {u't', 0x100}};
  MakeLower(text);
  for (const Letter& l : kLetters) {
    if (text.find(l.letter) != WString::npos) *attributes |= l.bit;
  }
  return true;
}

bool CQrnRptInfo::GetFileSize(WStringView path, std::uint64_t* size) const {
  *size = 0;
  WString text;
  if (!LookupRowValue(RowOf(m_mapFilesByPath, ToLower(path)), IDS_COL_SIZE, m_columns[kColFile], &text) ||
      text.empty()) {
    return NotThere(ReportSection::kFiles);
  }
  text.erase(std::remove(text.begin(), text.end(), u','), text.end());
  *size = static_cast<std::uint64_t>(ParseInt(text));
  return true;
}

bool CQrnRptInfo::GetFileVersion(WStringView path, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c,
                                 std::uint32_t* d) const {
  WString text;
  if (!GetFileField(path, IDS_COL_VERSION, &text)) return NotThere(ReportSection::kFiles);
  text.erase(std::remove(text.begin(), text.end(), u' '), text.end());
  if (const std::size_t pos = text.find(u"[r:"); pos != WString::npos) text = TrimRightChars(text.substr(pos + 3), u"]");
  std::uint32_t parts[4] = {0, 0, 0, 0};
  if (!ScanVersion(text, 4, u'.', parts) && !ScanVersion(text, 3, u'.', parts) && !ScanVersion(text, 2, u'.', parts) &&
      !ScanVersion(text, 4, u',', parts)) {
    return false;
  }
  *a = parts[0];
  *b = parts[1];
  *c = parts[2];
  *d = parts[3];
  return true;
}

bool CQrnRptInfo::ExistsProcess(WStringView path) const {
  const WString lower = ToLower(path);
  return Has(m_mapProcessesByPath, lower) || Has(m_mapProcessesByName, PathFileName(lower)) ||
         NotThere(ReportSection::kProcesses);
}

bool CQrnRptInfo::ExistsRunUnderPath(WStringView folder) const {
  const WString prefix = TrimRightChars(ToLower(folder), u"\\");
  for (const auto& entry : m_mapProcessesByPath.Entries()) {
    if (entry.KeyStartsWithNoCase(prefix)) return true;
  }
  return NotThere(ReportSection::kProcesses);
}

bool CQrnRptInfo::ExistsModuleInProcess(WStringView process, WStringView module) const {
  const WString processPath = ToLower(process);
  const WString modulePath = ToLower(module);
  const WStringView processName = PathFileName(processPath);
  const WStringView moduleName = PathFileName(modulePath);
  bool loaded = false;
  if (processPath == u"*") {
    loaded = Has(m_mapModulesByPath, modulePath) || m_mapModulesByPath.FindByName(moduleName);
  } else if (const ModuleList* list = m_mapLoadedByProcessPath.Find(processPath)) {
    // Module texts are stored lower-cased, so plain comparison is enough.
    loaded = std::find(list->begin(), list->end(), WStringView(modulePath)) != list->end();
  } else if (const ModuleList* list = m_mapLoadedByProcessName.Find(processName)) {
    loaded = std::find(list->begin(), list->end(), moduleName) != list->end();
  }
  return loaded || NotThere(ReportSection::kProcesses);
}

bool CQrnRptInfo::ExistsInstall(WStringView name) const {
  return Has(m_mapInstalled, ToLower(name)) || NotThere(ReportSection::kInstalled);
}

bool CQrnRptInfo::ExistsLsp(WStringView name) const {
  // The network and the Winsock section each list providers of their own:
  // "not there" needs both.
  return Has(m_mapLsp, ToLower(name)) || NotThere(ReportSection::kWinsock) || NotThere(ReportSection::kNetwork);
}

bool CQrnRptInfo::GetRegKey(WStringView keyPath, std::uint32_t* status) const {
  const std::uint32_t* found = m_mapRegKeys.Find(ToLower(keyPath));
  if (!found) return NotThere(ReportSection::kRegistry);
  *status = *found;
  return true;
}

bool CQrnRptInfo::GetRegDword(WStringView valuePath, std::uint32_t* value) const {
  *value = 0;
  const std::uint32_t* found = m_mapRegDwords.Find(ToLower(valuePath));
  if (!found) return NotThere(ReportSection::kRegistry);
  *value = *found;
  return true;
}

bool CQrnRptInfo::GetRegString(WStringView valuePath, WString* value) const {
  value->clear();
  const std::size_t found = m_mapRegStrings.FindIndex(ToLower(valuePath));
  if (found == m_mapRegStrings.kNone) return NotThere(ReportSection::kRegistry);
  *value = RegStringAt(found);
  return true;
}

WString CQrnRptInfo::RegStringAt(std::size_t index) const {
  // The value's text lies in its row, `offset` units from its name.
  const RegText& text = m_mapRegStrings.Value(index);
  if (text.size == 0) return {};
  WString scratch;
  return WString(m_mapRegStrings.KeptTail(index).Slice(text.offset, text.size).Text(&m_keptBytes, &scratch));
}

bool CQrnRptInfo::IsUntrustedPublisher(WStringView name) const {
  const WString lowerName = ToLower(name);
  const ColumnList& columns = m_columns[kColCertificate];
  WString store;
  WString subject;
  for (const CReportRow& row : m_arrCertificates) {
    if (!GetColumnValue(IDS_COL_STORE, columns, row, &store) || !EqualsNoCase(store, u"Disallowed")) continue;
    if (GetColumnValue(IDS_COL_NAME, columns, row, &subject) && ToLower(subject).find(lowerName) != WString::npos) {
      return true;
    }
  }
  return NotThere(ReportSection::kBrowser);
}

bool CQrnRptInfo::IsServiceRegistered(WStringView serviceName) const {
  return Has(m_mapServicesByName, ToLower(serviceName)) || NotThere(ReportSection::kServices);
}

bool CQrnRptInfo::IsServiceRunning(WStringView serviceName) const {
  WString status;
  return (LookupRowValue(RowOf(m_mapServicesByName, ToLower(serviceName)), IDS_COL_STATUS, m_columns[kColService],
                         &status) &&
          EqualsNoCase(status, u"Started")) ||
         NotThere(ReportSection::kServices);
}

bool CQrnRptInfo::IsServiceSigned(WStringView serviceName) const {
  WString verdict;
  return (LookupRowValue(RowOf(m_mapServicesByName, ToLower(serviceName)), IDS_COL_SIGN_VERIFY,
                         m_columns[kColService], &verdict) &&
          verdict.find(u"Signed") != WString::npos) ||
         NotThere(ReportSection::kServices);
}

bool CQrnRptInfo::GetUnsignedRunningServices(WStringArray* items) const {
  const ColumnList& columns = m_columns[kColService];
  WString pid;
  WString verdict;
  WString name;
  WString path;
  WString company;
  WString product;
  for (const auto& entry : m_mapServicesByName.Entries()) {
    const CReportRow& row = entry.value;
    if (!GetColumnValue(IDS_COL_PID, columns, row, &pid) || pid.empty()) continue;
    if (!GetColumnValue(IDS_COL_SIGN_VERIFY, columns, row, &verdict) || verdict.find(u"Signed") != WString::npos) {
      continue;
    }
    GetColumnValue(IDS_COL_NAME, columns, row, &name);
    GetColumnValue(IDS_COL_PATH, columns, row, &path);
    company.clear();
    product.clear();
    if (!path.empty()) {
      GetFileField(path, IDS_COL_COMPANY, &company);
      GetFileField(path, IDS_COL_PRODUCT, &product);
    }
    items->push_back(Format(u"<NAME>%s</NAME>\r\n<PATH>%s</PATH>\r\n<COMPANY>%s</COMPANY>\r\n<PRODUCT>%s</PRODUCT>\r\n",
                            XmlEscape(name), XmlEscape(path), XmlEscape(company), XmlEscape(product)));
  }
  return !items->empty() || NotThere(ReportSection::kServices);
}

bool CQrnRptInfo::GetProductBuild(WStringView productName, std::int32_t* build) const {
  const WString* version = m_mapProductVersions.Find(ToLower(productName));
  if (!version) return NotThere(ReportSection::kProducts);
  const std::size_t pos = version->find(u"Build");
  if (pos == WString::npos) return NotThere(ReportSection::kProducts);
  // The word and one separator: "Build 123)".
  WString number = pos + 6 <= version->size() ? version->substr(pos + 6) : WString();
  number = TrimRightChars(number, u")");
  std::int32_t value = 0;
  ScanInt32(number, &value);
  *build = value;
  return true;
}

}  // namespace solvix
