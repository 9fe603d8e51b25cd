// The questions the report forms of the checks ask. Every lookup lower-cases
// its argument and never trims it.
#include <algorithm>

#include "report/qrn_rpt_info.h"

namespace solvix {
namespace {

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
  // ScanInt32 does not report how much it read, so the sign and digits are walked again below to
  // find where the number ends. On failure *text stays where it was.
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
  // Text after the last wanted number is ignored, so "6.0.2900" also passes as a two-part version.
  // Parts read before a failure stay written.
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
  if (m_files.Find(lower) || m_processes.FindProcess(lower) || m_processes.FindModule(lower) ||
      m_services.HasImagePath(lower)) {
    return true;
  }
  const WStringView name = PathFileName(lower);
  return m_files.FindByName(name) || m_processes.FindProcessByName(name) || m_processes.FindModuleByName(name) ||
         m_services.FindByImageFile(name) || NotThere(ReportSection::kFiles);
}

bool CQrnRptInfo::GetFileField(WStringView path, std::int32_t column, WString* out) const {
  out->clear();
  const WString lower = ToLower(path);
  const WStringView name = PathFileName(lower);
  struct Source {
    CFoundRow row;
    const CColumns& columns;
  };
  const Source sources[] = {
      {m_files.Find(lower), m_files.Columns()},
      {m_processes.FindProcess(lower), m_processes.ProcessColumns()},
      {m_processes.FindModule(lower), m_processes.ModuleColumns()},
      {m_files.FindByName(name), m_files.Columns()},
      {m_processes.FindProcessByName(name), m_processes.ProcessColumns()},
      {m_processes.FindModuleByName(name), m_processes.ModuleColumns()},
      {m_services.FindByImageFile(name), m_services.Columns()},
  };
  for (const Source& source : sources) {
    if (!source.row || !source.columns.Has(column)) continue;
    source.columns.Value(*source.row, column, out);
    return !out->empty();
  }
  return false;
}

bool CQrnRptInfo::GetFileAttr(WStringView path, std::uint32_t* attributes) const {
  return m_files.GetAttr(path, attributes) || NotThere(ReportSection::kFiles);
}

bool CQrnRptInfo::GetFileSize(WStringView path, std::uint64_t* size) const {
  return m_files.GetSize(path, size) || NotThere(ReportSection::kFiles);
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
  return m_processes.Exists(path) || NotThere(ReportSection::kProcesses);
}

bool CQrnRptInfo::ExistsRunUnderPath(WStringView folder) const {
  return m_processes.ExistsRunUnder(folder) || NotThere(ReportSection::kProcesses);
}

bool CQrnRptInfo::ExistsModuleInProcess(WStringView process, WStringView module) const {
  return m_processes.ExistsModuleIn(process, module) || NotThere(ReportSection::kProcesses);
}

bool CQrnRptInfo::ExistsInstall(WStringView name) const {
  return m_installed.Exists(name) || NotThere(ReportSection::kInstalled);
}

bool CQrnRptInfo::ExistsLsp(WStringView name) const {
  // The network and the Winsock section each list providers of their own:
  // "not there" needs both.
  return m_providers.Exists(name) || NotThere(ReportSection::kWinsock) || NotThere(ReportSection::kNetwork);
}

bool CQrnRptInfo::GetRegKey(WStringView keyPath, std::uint32_t* status) const {
  return m_registry.GetKey(keyPath, status) || NotThere(ReportSection::kRegistry);
}

bool CQrnRptInfo::GetRegDword(WStringView valuePath, std::uint32_t* value) const {
  return m_registry.GetDword(valuePath, value) || NotThere(ReportSection::kRegistry);
}

bool CQrnRptInfo::GetRegString(WStringView valuePath, WString* value) const {
  return m_registry.GetString(valuePath, value) || NotThere(ReportSection::kRegistry);
}

bool CQrnRptInfo::IsUntrustedPublisher(WStringView name) const {
  return m_browser.IsUntrustedPublisher(name) || NotThere(ReportSection::kBrowser);
}

bool CQrnRptInfo::IsServiceRegistered(WStringView serviceName) const {
  return m_services.IsRegistered(serviceName) || NotThere(ReportSection::kServices);
}

bool CQrnRptInfo::IsServiceRunning(WStringView serviceName) const {
  return m_services.IsRunning(serviceName) || NotThere(ReportSection::kServices);
}

bool CQrnRptInfo::IsServiceSigned(WStringView serviceName) const {
  return m_services.IsSigned(serviceName) || NotThere(ReportSection::kServices);
}

bool CQrnRptInfo::GetUnsignedRunningServices(WStringArray* items) const {
  WString company;
  WString product;
  m_services.ForEachUnsignedRunning([&](const WString& name, const WString& path) {
    company.clear();
    product.clear();
    if (!path.empty()) {
      GetFileField(path, IDS_COL_COMPANY, &company);
      GetFileField(path, IDS_COL_PRODUCT, &product);
    }
    items->push_back(Format(u"<NAME>%s</NAME>\r\n<PATH>%s</PATH>\r\n<COMPANY>%s</COMPANY>\r\n<PRODUCT>%s</PRODUCT>\r\n",
                            XmlEscape(name), XmlEscape(path), XmlEscape(company), XmlEscape(product)));
  });
  return !items->empty() || NotThere(ReportSection::kServices);
}

bool CQrnRptInfo::GetProductBuild(WStringView productName, std::int32_t* build) const {
  return m_products.GetBuild(productName, build) || NotThere(ReportSection::kProducts);
}

}  // namespace solvix
