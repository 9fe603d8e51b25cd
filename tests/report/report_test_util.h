// Shared set-up of the report tests: a temporary folder with a settings file
// that holds the English labels, and helpers to write a report into it.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "report/qrn_rpt_info.h"
#include "report/testing/report_writer.h"
#include "tests/support/temp_dir.h"

namespace solvix {

// The steps of opening a report, one at a time.
class CQrnRptInfoTestAccess {
 public:
  static void LoadLabels(CQrnRptInfo& info, WStringView iniPath, WStringView section) {
    info.LoadLabels(iniPath, section);
  }
  static void AddLabels(CQrnRptInfo& info, std::int32_t id, WStringView value) { info.AddLabels(id, value); }
  static std::int32_t LookupLabel(const CQrnRptInfo& info, WStringView text) { return info.LookupLabel(text); }
  static void ParseColumns(const CQrnRptInfo& info, WStringView line, ColumnList* columns) {
    info.ParseColumns(line, columns);
  }
  static void SplitRow(WStringView line, std::size_t maxFields, WStringArray* row) {
    CQrnRptInfo::SplitRow(line, maxFields, row);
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
inline WString MinimalHeader() { return Lines({u"^:dt:yyyy-MM-dd tt h:mm:ss\tAM\tPM", u"====="}); }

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
    m_strWork = m_dir.W("work");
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

 private:
  testing::TempDir m_dir;
  WString m_strIni;
  WString m_strWork;
};

}  // namespace solvix::report_test
