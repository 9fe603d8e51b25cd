// Every way the reader can take in a report's lines leaves the same tables:
// UTF-16 reports mapped and read in blocks, 8-bit reports converted a line at
// a time into blocks, beside every report read through the line reader (the
// reference). Over the shipped sample (in UTF-16 and in its 8-bit code page)
// and over a generated report of many rows (in UTF-16 and code page 1252).
// One reader opens one report after another, so that a row left pointing
// into the mapping or a block of the report before would be seen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_map.h"
#include "platform/signature.h"
#include "tests/support/big_report.h"
#include "streams/rule_bundle.h"
#include "tests/report/report_test_util.h"

namespace solvix {
namespace {

using report_testing::BigReportFacts;
using report_testing::BigReportShape;
using report_testing::ReportEncoding;
using report_testing::ReportLabels;
using testing::TempDir;
using Reading = CReportText::Reading;

constexpr Reading kReadings[] = {Reading::kLineReader, Reading::kMapped, Reading::kBlocks, Reading::kAuto};

const char* Name(Reading reading) {
  switch (reading) {
    case Reading::kMapped: return "mapped";
    case Reading::kBlocks: return "blocks";
    case Reading::kLineReader: return "line reader";
    case Reading::kAuto: return "auto";
  }
  return "";
}

// The reader's tables after each reading of the report, in kReadings order,
// the last reading's tables sealed side by side on two threads (as a large
// report's are).
std::vector<std::vector<WString>> DumpsOf(CQrnRptInfo& info, WStringView report) {
  std::vector<std::vector<WString>> dumps;
  for (const Reading reading : kReadings) {
    CQrnRptInfoTestAccess::SetReading(info, reading);
    CQrnRptInfoTestAccess::SetSealApartFrom(info, reading == kReadings[std::size(kReadings) - 1] ? 0 : SIZE_MAX);
    EXPECT_EQ(info.OpenReport(report), kErrorSuccess) << Name(reading);
    dumps.push_back(CQrnRptInfoTestAccess::Dump(info));
  }
  return dumps;
}

void ExpectSameTables(const std::vector<std::vector<WString>>& dumps, const std::string& what) {
  for (std::size_t i = 1; i < dumps.size(); ++i) {
    ASSERT_EQ(dumps[i].size(), dumps[0].size()) << what << ", " << Name(kReadings[i]);
    for (std::size_t k = 0; k < dumps[0].size(); ++k) {
      ASSERT_EQ(dumps[i][k], dumps[0][k]) << what << ", " << Name(kReadings[i]) << ", entry " << k;
    }
  }
}

bool Holds(const std::vector<WString>& dump, WStringView prefix) {
  for (const WString& entry : dump) {
    if (StartsWith(entry, prefix)) return true;
  }
  return false;
}

TEST(ReportReading, SampleReportGivesTheSameTablesEveryWay) {
  TempDir work;
  CQrnRptInfo info({FromUtf8(SX_SOURCE_DIR "/data/Solvara.ini"), work.W("work")});
  const auto shipped = DumpsOf(info, FromUtf8(SX_SOURCE_DIR "/data/sample/sample.qrp"));
  ExpectSameTables(shipped, "sample.qrp");
  // The sample has rows of every large table.
  for (const WStringView table : {u"files|", u"modules|", u"services|", u"registry strings|", u"application|"}) {
    EXPECT_TRUE(Holds(shipped[0], table)) << ToUtf8(table);
  }

  // The same report as the collector writes it on a Korean system without
  // Unicode: code page 949, whose text does not convert byte by byte.
  report_testing::ReportDescription sample = report_testing::SampleReport();
  sample.encoding = ReportEncoding::CodePage(949);
  TempDir folder;
  ASSERT_EQ(WriteReport(sample, ReportLabels::Korean(), folder.W(), u"sample949.qrp"), kErrorSuccess);
  const auto korean = DumpsOf(info, folder.W("sample949.qrp"));
  ExpectSameTables(korean, "sample949.qrp");
  EXPECT_TRUE(Holds(korean[0], u"files|"));
}

// A settings file in `folder` with the English labels alone, as the generated
// reports need.
WString EnglishSettings(TempDir& folder) {
  const ReportLabels labels = ReportLabels::English();
  const ReportEncoding utf16 = ReportEncoding::Utf16();
  return folder.Write("Solvara.ini", utf16.Start() + utf16.Encode(report_testing::LabelSettingsSection({&labels})));
}

TEST(ReportReading, GeneratedReportGivesTheSameTablesEveryWayInBothEncodings) {
  TempDir folder;
  CQrnRptInfo info({EnglishSettings(folder), folder.W("work")});
  std::vector<std::vector<WString>> reference;
  for (const ReportEncoding encoding : {ReportEncoding::Utf16(), ReportEncoding::CodePage(1252)}) {
    const std::string name = encoding.bUtf16 ? "big16.qrp" : "big1252.qrp";
    BigReportFacts facts;
    ASSERT_TRUE(report_testing::WriteBigReport((folder.path() / name).string(), BigReportShape{encoding, 0.02},
                                               &facts));
    const auto dumps = DumpsOf(info, folder.W(name));
    ExpectSameTables(dumps, name);
    EXPECT_TRUE(info.ExistsFile(report_testing::BigReportFirstFile()));
    reference.push_back(dumps[0]);
  }
  // Both encodings hold the same rows; only the code page of the header differs.
  ASSERT_EQ(reference[0].size(), reference[1].size());
  EXPECT_GT(reference[0].size(), 5000u);
  for (std::size_t k = 0; k + 1 < reference[0].size(); ++k) ASSERT_EQ(reference[0][k], reference[1][k]) << k;
}

// Reports larger than the windows a mapped file is read through (the pages
// behind the reading given back, its kept rows read again later), of the
// other shapes, leave the tables a reading in blocks leaves.
TEST(ReportReading, ReportsPastTheMappedWindowGiveTheSameTablesEveryWay) {
  TempDir folder;
  CQrnRptInfo info({EnglishSettings(folder), folder.W("work")});
  const struct {
    const char* name;
    BigReportShape shape;
  } cases[] = {
      {"small16.qrp", {ReportEncoding::Utf16(), 0.07, report_testing::BigReportKind::kSmallFolders, 7}},
      {"registry1252.qrp", {ReportEncoding::CodePage(1252), 0.2, report_testing::BigReportKind::kRegistryHeavy, 7}},
  };
  for (const auto& c : cases) {
    BigReportFacts facts;
    ASSERT_TRUE(report_testing::WriteBigReport((folder.path() / c.name).string(), c.shape, &facts));
    ASSERT_GT(facts.bytes, 2 * CFileView::kWindowStep) << c.name;
    std::vector<std::vector<WString>> dumps;
    for (const Reading reading : {Reading::kBlocks, Reading::kMapped}) {
      CQrnRptInfoTestAccess::SetReading(info, reading);
      EXPECT_EQ(info.OpenReport(folder.W(c.name)), kErrorSuccess) << c.name << ", " << Name(reading);
      dumps.push_back(CQrnRptInfoTestAccess::Dump(info));
    }
    ASSERT_EQ(dumps[1].size(), dumps[0].size()) << c.name;
    for (std::size_t k = 0; k < dumps[0].size(); ++k) ASSERT_EQ(dumps[1][k], dumps[0][k]) << c.name << ", entry " << k;
    EXPECT_TRUE(Holds(dumps[0], u"files|")) << c.name;
    EXPECT_TRUE(Holds(dumps[0], u"registry strings|")) << c.name;
  }
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A report, its event files and its settings given in memory leave the
// tables the same files leave when read from the disk; their bytes need not
// lie where UTF-16 units may (a copy one byte further on).
TEST(ReportReading, FilesInMemoryGiveTheTablesOfTheSameFilesOnDisk) {
  TempDir folder;
  std::filesystem::copy(SX_SOURCE_DIR "/data/sample", folder.path(), std::filesystem::copy_options::recursive);
  report_testing::ReportDescription sample = report_testing::SampleReport();
  sample.encoding = ReportEncoding::CodePage(949);
  ASSERT_EQ(WriteReport(sample, ReportLabels::Korean(), folder.W(), u"sample949.qrp"), kErrorSuccess);
  BigReportFacts facts;
  ASSERT_TRUE(report_testing::WriteBigReport((folder.path() / "big1252.qrp").string(),
                                             BigReportShape{ReportEncoding::CodePage(1252), 0.005}, &facts));
  const WString ini = FromUtf8(SX_SOURCE_DIR "/data/Solvara.ini");
  const std::string iniBytes = FileBytes(SX_SOURCE_DIR "/data/Solvara.ini");
  const std::string events = FileBytes((folder.path() / "Evt_Windows.txt").string());
  for (const char* name : {"sample.qrp", "sample949.qrp", "big1252.qrp"}) {
    CQrnRptInfo onDisk({ini, u""});
    ASSERT_EQ(onDisk.OpenReport(folder.W(name)), kErrorSuccess) << name;
    const std::vector<WString> expected = CQrnRptInfoTestAccess::Dump(onDisk);
    EXPECT_FALSE(onDisk.GetSysEvents().empty()) << name;

    const std::string report = FileBytes((folder.path() / name).string());
    for (const std::size_t shift : {0, 1}) {
      const std::string shifted = std::string(shift, 'x') + report;
      const std::string shiftedEvents = std::string(shift, 'x') + events;
      CReportFiles files;
      files.Set(u"in memory\\" + FromUtf8(name), std::string_view(shifted).substr(shift));
      files.Set(u"in memory\\Evt_Windows.txt", std::string_view(shiftedEvents).substr(shift));
      files.Set(u"Solvara.ini", iniBytes);
      CQrnRptInfo inMemory({u"Solvara.ini", u""}, &files);
      ASSERT_EQ(inMemory.OpenReport(u"in memory\\" + FromUtf8(name)), kErrorSuccess) << name;
      const std::vector<WString> got = CQrnRptInfoTestAccess::Dump(inMemory);
      ASSERT_EQ(got.size(), expected.size()) << name << " " << shift;
      for (std::size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], expected[k]) << name << " " << shift << " " << k;
    }
  }
}

// With files in memory nothing is read from the disk: a path that is not
// among them is missing, even when a file of that path exists.
TEST(ReportReading, FilesInMemoryReadNothingFromTheDisk) {
  const WString sample = FromUtf8(SX_SOURCE_DIR "/data/sample/sample.qrp");
  const WString ini = FromUtf8(SX_SOURCE_DIR "/data/Solvara.ini");
  const std::string report = FileBytes(SX_SOURCE_DIR "/data/sample/sample.qrp");
  const std::string iniBytes = FileBytes(SX_SOURCE_DIR "/data/Solvara.ini");
  CReportFiles files;
  CQrnRptInfo info({ini, u""}, &files);
  EXPECT_EQ(info.OpenReport(sample), kErrorFileNotFound);
  files.Set(sample, report);
  // Without the settings no label is known: no row is read.
  info.OpenReport(sample);
  EXPECT_FALSE(info.ExistsFile(u"c:\\windows\\system32\\kernel32.dll"));
  files.Set(ini, iniBytes);
  ASSERT_EQ(info.OpenReport(sample), kErrorSuccess);
  EXPECT_TRUE(info.GetSysEvents().empty());  // the event file beside it is on the disk only
  EXPECT_TRUE(info.ExistsFile(u"c:\\windows\\system32\\kernel32.dll"));
  files.Set(sample, "");
  EXPECT_EQ(info.OpenReport(sample), kErrorReportUnrecognized);
}

// The front ends hand the reader the run's bundle, and the labels are read
// through it at every report: labels written into the settings file after
// the bundle was checked are refused, never read, and the reader gives the
// bundle's reason, naming the settings file.
TEST(ReportReading, TheLabelsAreReadThroughTheBundleAtEveryReport) {
  const WString sample = FromUtf8(SX_SOURCE_DIR "/data/sample/sample.qrp");
  const std::string labels = FileBytes(SX_SOURCE_DIR "/data/Solvara.ini");
  TempDir signedLabels;
  signedLabels.Write("Solvara.ini", labels);
  TempDir noLabels;
  noLabels.Write("Solvara.ini", "[QrnReport]\r\n");
  P256PrivateKey key;
  ASSERT_EQ(GenerateP256Key(&key), kErrorSuccess);
  CRuleBundle withLabels, withoutLabels;
  for (auto [dir, bundle] : {std::pair{&signedLabels, &withLabels}, std::pair{&noLabels, &withoutLabels}}) {
    ASSERT_TRUE(SignBundle(dir->W(), key).Ok());
    ASSERT_TRUE(CRuleBundle::OpenSigned(dir->W(), key.publicKey, bundle).Ok());
  }
  // Someone else's labels, once the bundle was checked.
  noLabels.Write("Solvara.ini", labels);
  const struct {
    const char* what;
    CRuleBundle bundle;
    ErrorCode expected;
  } cases[] = {
      {"signed labels", withLabels, kErrorSuccess},
      {"labels written after the check", withoutLabels, kErrorInvalidImageHash},
      {"the same file taken as it stands", CRuleBundle::Unsigned(noLabels.W()), kErrorSuccess},
  };
  for (const auto& c : cases) {
    QrnReportSetup setup{c.bundle.Folder() + u"\\Solvara.ini", u""};
    setup.settings = CRunSettings::Read(c.bundle);
    CQrnRptInfo info(setup);
    EXPECT_EQ(info.OpenReport(sample), c.expected) << c.what;
    EXPECT_EQ(info.ExistsFile(u"c:\\windows\\system32\\kernel32.dll"), c.expected == kErrorSuccess) << c.what;
    EXPECT_EQ(info.UnreadSettings(), c.expected == kErrorSuccess ? u"" : setup.strIniPath) << c.what;
  }
}

// The tables of the shipped sample, one entry a line (breaks within an entry
// written as \r and \n), as tests/report/sample_tables.txt holds them: the
// tables as the reader first made them, so that a change to how tables are
// kept shows here as any changed, missing or added row. With
// SX_WRITE_SAMPLE_TABLES set in the environment the file is written instead.
TEST(ReportReading, SampleReportGivesTheRecordedTables) {
  TempDir work;
  CQrnRptInfo info({FromUtf8(SX_SOURCE_DIR "/data/Solvara.ini"), work.W("work")});
  ASSERT_EQ(info.OpenReport(FromUtf8(SX_SOURCE_DIR "/data/sample/sample.qrp")), kErrorSuccess);
  std::string text;
  for (const WString& entry : CQrnRptInfoTestAccess::Dump(info)) {
    for (const char c : ToUtf8(entry)) {
      if (c == '\r') {
        text += "\\r";
      } else if (c == '\n') {
        text += "\\n";
      } else {
        text += c;
      }
    }
    text += '\n';
  }
  const std::string path = SX_SOURCE_DIR "/tests/report/sample_tables.txt";
  if (std::getenv("SX_WRITE_SAMPLE_TABLES")) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::stringstream recorded;
  recorded << in.rdbuf();
  std::istringstream got(text), want(recorded.str());
  std::string gotLine, wantLine;
  for (int n = 1;; ++n) {
    const bool more = static_cast<bool>(std::getline(got, gotLine));
    const bool wanted = static_cast<bool>(std::getline(want, wantLine));
    ASSERT_EQ(more, wanted) << "line " << n;
    if (!more) break;
    ASSERT_EQ(gotLine, wantLine) << "line " << n;
  }
}

}  // namespace
}  // namespace solvix
