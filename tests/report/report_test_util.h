// Shared set-up of the report tests: a temporary folder with a settings file
// that holds the English labels, and helpers to write a report into it.
#pragma once

#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/profile.h"
#include "report/qrn_rpt_info.h"
#include "tests/support/report_writer.h"
#include "tests/support/temp_dir.h"

namespace solvix {

// The steps of opening a report, one at a time.
class CQrnRptInfoTestAccess {
 public:
  // The labels of the settings file at `iniPath`.
  static void LoadLabels(CQrnRptInfo& info, WStringView iniPath, WStringView section) {
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(iniPath, &bytes), kErrorSuccess);
    info.LoadLabels(DecodeProfileBytes(bytes), section);
  }
  static void AddLabels(CQrnRptInfo& info, std::int32_t id, WStringView value) { info.AddLabels(id, value); }
  static std::int32_t LookupLabel(const CQrnRptInfo& info, WStringView text) { return info.LookupLabel(text); }
  static void ParseColumns(const CQrnRptInfo& info, WStringView line, ColumnList* columns) {
    info.ParseColumns(line, columns);
  }
  static void SplitRow(WStringView line, std::size_t maxFields, WStringArray* row) {
    CQrnRptInfo::SplitRow(line, maxFields, row);
  }
  static void SetReading(CQrnRptInfo& info, CReportText::Reading reading) { info.m_reading = reading; }
  static void SetSealApartFrom(CQrnRptInfo& info, std::size_t entries) { info.m_nSealApartFrom = entries; }

  // What a report left in the reader, one text per entry: every table in the
  // order its entries were added (key lower-cased, as the tables match it;
  // the row's line and field count or the value), the events and the header
  // values.
  static std::vector<WString> Dump(const CQrnRptInfo& info) {
    std::vector<WString> out;
    const auto number = [](std::uint64_t n) { return FromAscii(std::to_string(n)); };
    const auto row = [&](const CReportRow& r) { return WString(r.Line()) + u"|" + number(r.FieldCount()); };
    const auto rows = [&](const char16_t* name, const RowTable& table) {
      for (const auto& e : table.Entries()) out.push_back(WString(name) + u"|" + ToLower(e.Key()) + u"|" + row(e.value));
    };
    const auto index = [&](const char16_t* name, const RowIndex& table) {
      for (const auto& e : table.Entries()) out.push_back(WString(name) + u"|" + ToLower(e.Key()) + u"|" + row(*e.value));
    };
    // A sealed table keeps repeats of a key: each key is listed once, where
    // it came first, with what a lookup finds under it.
    const auto sealed = [&](const char16_t* name, const auto& table, const auto& text) {
      std::set<WString> seen;
      for (std::size_t i = 0; i < table.Size(); ++i) {
        const WString key = ToLower(table.KeyOf(i));
        if (!seen.insert(key).second) continue;
        const std::size_t found = table.FindIndex(key);
        if (found != table.kNone) out.push_back(WString(name) + u"|" + key + u"|" + text(table, found));
      }
    };
    // Rows by their key, then by their name: each once, where it came first.
    const auto sealedRows = [&](const char16_t* name, const char16_t* byName, const CSealedRows& table) {
      std::set<WString> seen;
      for (std::size_t i = 0; i < table.Size(); ++i) {
        const WString key = ToLower(table.KeyOf(i));
        if (!seen.insert(key).second) continue;
        if (const auto found = table.Find(key)) out.push_back(WString(name) + u"|" + key + u"|" + row(*found));
      }
      seen.clear();
      for (std::size_t i = 0; i < table.Size(); ++i) {
        if (!table.IsFound(i)) continue;
        WString scratch;
        const WString key = ToLower(table.NameAt(i, &scratch));
        if (!seen.insert(key).second) continue;
        if (const auto found = table.FindByName(key)) out.push_back(WString(byName) + u"|" + key + u"|" + row(*found));
      }
    };
    const auto numberOf = [&](const auto& table, std::size_t i) { return number(table.Value(i)); };
    const auto modules = [&](const char16_t* name, const CTextMap<CProcessSection::ModuleList>& table) {
      for (const auto& e : table.Entries()) {
        WString text = WString(name) + u"|" + ToLower(e.Key());
        for (const WStringView module : e.value) text += u"|" + WString(module);
        out.push_back(text);
      }
    };
    const auto events = [&](const char16_t* name, const EventLogList& list) {
      for (const auto& event : list) {
        WString text = WString(name) + u"|" + number(event->m_nEventId) + u"|" + number(event->m_nTime) + u"|" +
                       number(event->m_nType) + u"|" + event->m_strSource;
        for (const WString& line : event->m_arrStrings) text += u"|" + line;
        out.push_back(text);
      }
    };
    sealedRows(u"files", u"file names", info.m_files.Rows());
    rows(u"processes", info.m_processes.Processes());
    index(u"process names", info.m_processes.ProcessNames());
    sealedRows(u"modules", u"module names", info.m_processes.Modules());
    rows(u"services", info.m_services.Services());
    index(u"service image paths", info.m_services.ImagePaths());
    index(u"service image files", info.m_services.ImageFiles());
    const auto listed = [&](const char16_t* name, const CFoldedList<CReportRow>& table) {
      for (const auto& [key, value] : table.Entries()) {
        out.push_back(WString(name) + u"|" + ToLower(key) + u"|" + row(value));
      }
    };
    listed(u"installed", info.m_installed.Programs());
    listed(u"lsp", info.m_providers.Providers());
    modules(u"loaded by path", info.m_processes.LoadedByProcessPath());
    modules(u"loaded by name", info.m_processes.LoadedByProcessName());
    for (const CReportRow& r : info.m_browser.Certificates()) out.push_back(u"certificate|" + row(r));
    sealed(u"registry keys", info.m_registry.Keys(), numberOf);
    sealed(u"registry strings", info.m_registry.Strings(),
           [&](const auto&, std::size_t i) { return info.m_registry.StringAt(i); });
    sealed(u"registry numbers", info.m_registry.Dwords(), numberOf);
    for (const auto& [name, version] : info.m_products.Versions()) {
      out.push_back(u"products|" + ToLower(name) + u"|" + version);
    }
    events(u"application", info.GetAppEvents());
    events(u"system", info.GetSysEvents());
    events(u"security", info.GetSecEvents());
    const CEnvironmentSection& environment = info.m_environment;
    out.push_back(u"folders|" + environment.WindowsFolder() + u"|" + environment.ProgramFilesFolder() + u"|" +
                  environment.CommonFilesFolder() + u"|" + environment.AppDataFolder());
    out.push_back(u"header|" + info.m_strIeVersion + u"|" + info.m_misc.WmiStatus() + u"|" +
                  number(static_cast<std::uint32_t>(info.m_misc.FreeSystemPtes())) + u"|" + number(info.GetCodePage()));
    return out;
  }
};

}  // namespace solvix

namespace solvix::report_test {

// Lines joined with CR LF, each ended by it.
inline WString Lines(std::initializer_list<WStringView> lines) {
  WString text;
  for (const WStringView line : lines) {
    text.append(line);
    text.append(u"\r\n");
  }
  return text;
}

// The smallest header: a date picture and the "=" line that ends the header.
// The operating system's label makes the file a report and sets nothing.
inline WString MinimalHeader() {
  return Lines({u"^:dt:yyyy-MM-dd tt h:mm:ss\tAM\tPM", u"Operating System\tWindows", u"====="});
}

// One section: label, framing line, content lines, closing "=" line.
inline WString Section(WStringView label, std::initializer_list<WStringView> content) {
  WString text = Lines({label, u"====="});
  for (const WStringView line : content) {
    text.append(line);
    text.append(u"\r\n");
  }
  text.append(u"=====\r\n");
  return text;
}

class ReportFolder {
 public:
  // `extraSettings` is appended to the label section (later keys of the same
  // name are not read: GetPrivateProfileString takes the first).
  explicit ReportFolder(WStringView settingsSection = {}) {
    const report_testing::ReportLabels english = report_testing::ReportLabels::English();
    const WString section =
        settingsSection.empty() ? report_testing::LabelSettingsSection({&english}) : WString(settingsSection);
    m_strIni = m_dir.Write("Solvara.ini", testing::Utf16LeBytes(section));
    // Made as the front ends make it, before any report is read.
    m_strWork = m_dir.W("work");
    EXPECT_EQ(CreateNewPrivateFolder(m_strWork), kErrorSuccess);
  }

  const testing::TempDir& Dir() const { return m_dir; }
  WString IniPath() const { return m_strIni; }
  WString WorkFolder() const { return m_strWork; }
  QrnReportSetup Setup() const { return {m_strIni, m_strWork}; }

  // Writes the report as UTF-16LE with a byte order mark and returns its path.
  WString WriteUtf16(WStringView text, std::string_view name = "report.qrp") const {
    return m_dir.Write(name, testing::Utf16LeBytes(text));
  }
  WString WriteBytes(std::string_view bytes, std::string_view name = "report.qrp") const {
    return m_dir.Write(name, bytes);
  }

  // A reader that has opened `text` (written as UTF-16).
  std::unique_ptr<CQrnRptInfo> Open(WStringView text, ErrorCode expected = kErrorSuccess) const {
    auto info = std::make_unique<CQrnRptInfo>(Setup());
    const ErrorCode error = info->OpenReport(WriteUtf16(text));
    EXPECT_EQ(error, expected);
    return info;
  }

  // Readers that have opened `text` in each form a report comes in: UTF-16,
  // and code page 1252 read in blocks and mapped (rows kept as the report's
  // bytes). Each comes with the form's name.
  std::vector<std::pair<std::string, std::unique_ptr<CQrnRptInfo>>> OpenEach(WStringView text) const {
    std::vector<std::pair<std::string, std::unique_ptr<CQrnRptInfo>>> infos;
    infos.emplace_back("UTF-16", Open(text));
    const std::string bytes = WideToMultiByte(u"^:cp:1252\r\n" + WString(text), 1252);
    const WString path = WriteBytes(bytes, "report1252.qrp");
    for (const auto& [name, reading] : {std::pair{"1252 in blocks", CReportText::Reading::kBlocks},
                                        std::pair{"1252 mapped", CReportText::Reading::kMapped}}) {
      auto info = std::make_unique<CQrnRptInfo>(Setup());
      CQrnRptInfoTestAccess::SetReading(*info, reading);
      EXPECT_EQ(info->OpenReport(path), kErrorSuccess) << name;
      infos.emplace_back(name, std::move(info));
    }
    return infos;
  }

 private:
  testing::TempDir m_dir;
  WString m_strIni;
  WString m_strWork;
};

}  // namespace solvix::report_test
