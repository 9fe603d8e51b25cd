// What the report fuzz targets share: the settings file with the report
// labels, and the fuzzer's bytes made into a report's text. Everything is
// read from memory (report/report_files.h): no file is written.
#pragma once

#include <string>
#include <string_view>

#include "tests/support/report_writer.h"

namespace solvix::fuzz {

// The settings file's path as the reader is given it; its bytes are
// LabelSettings().
inline constexpr WStringView kSettingsPath = u"Solvara.ini";

// A settings file (UTF-16) with the English labels only: the labels are
// read at every open, and a smaller file leaves more time for the report.
// Made once: it is the same for every input.
inline const std::string& LabelSettings() {
  static const std::string bytes = [] {
    const auto english = report_testing::ReportLabels::English();
    const auto utf16 = report_testing::ReportEncoding::Utf16();
    return utf16.Start() + utf16.Encode(report_testing::LabelSettingsSection({&english}));
  }();
  return bytes;
}

// Most reports are UTF-16: the fuzzer's bytes become code units after the
// byte order mark, a byte from 0x80 on a unit of Hangul (as a Korean
// report's text), so that text beyond ASCII is reached without the fuzzer
// having to find valid UTF-16.
inline std::string Utf16Report(std::string_view bytes) {
  std::string units = "\xFF\xFE";
  units.reserve(2 + 2 * bytes.size());
  for (const char c : bytes) {
    units.push_back(c);
    units.push_back(static_cast<unsigned char>(c) >= 0x80 ? '\xAC' : '\0');
  }
  return units;
}

}  // namespace solvix::fuzz
