// The report file takes its name only when the whole report is in it.
#include "report/report_output.h"

#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/folder.h"
#include "report/report_writer.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

std::string Bytes(WStringView path) {
  std::string bytes;
  return ReadWholeFile(path, &bytes) == kErrorSuccess ? bytes : std::string("<none>");
}

TEST(ReportOutput, TheNameHoldsTheOldReportUntilTheNewOneIsWhole) {
  const testing::TempDir dir;
  const WString path = dir.Write("r.qrp", "old");
  {
    CReportOutput output;
    ASSERT_EQ(output.Create(path), kErrorSuccess);
    EXPECT_EQ(output.PartialPath(), path + u".partial");
    CReportLabels labels;
    labels.texts[IDS_INFO_ETC] = u"Miscellaneous";
    {
      CReportWriter writer(labels, ReportEncoding::Utf16(), [&output](const std::string& b) { output.Write(b); });
      writer.BeginSection(IDS_INFO_ETC);
    }
    // The inner block has already ended the writer, so its output is handed over, and the name
    // still shows the old bytes until Commit.
    EXPECT_EQ(Bytes(path), "old");
    ASSERT_EQ(output.Commit(), kErrorSuccess);
  }
  // The length 4 keeps the NUL byte in the string: the mark FF FE is followed by M as 4D 00.
  // Without the length the string would end after three bytes.
  EXPECT_EQ(Bytes(path).substr(0, 4), std::string("\xFF\xFEM\0", 4));
  EXPECT_FALSE(PathExists(path + u".partial"));
}

TEST(ReportOutput, AReportNotCommittedLeavesNothing) {
  const testing::TempDir dir;
  const WString kept = dir.Write("kept.qrp", "old");
  const WString fresh = dir.W("fresh.qrp");
  for (const WString& path : {kept, fresh}) {
    {
      CReportOutput output;
      ASSERT_EQ(output.Create(path), kErrorSuccess);
      output.Write("half a rep");
      ASSERT_TRUE(PathExists(path + u".partial"));
    }
    // The output left its block without a Commit, so its end removed the partial file; a report
    // already under the name stays.
    EXPECT_FALSE(PathExists(path + u".partial"));
  }
  EXPECT_EQ(Bytes(kept), "old");
  EXPECT_FALSE(PathExists(fresh));
}

TEST(ReportOutput, ATakenPartialNameIsLeftAloneAndTheNextOneTaken) {
  const testing::TempDir dir;
  const WString path = dir.W("r.qrp");
  dir.Write("r.qrp.partial", "another writer's");
  {
    CReportOutput output;
    ASSERT_EQ(output.Create(path), kErrorSuccess);
    EXPECT_EQ(output.PartialPath(), path + u".partial2");
    output.Write("new");
    ASSERT_EQ(output.Commit(), kErrorSuccess);
  }
  EXPECT_EQ(Bytes(path), "new");
  EXPECT_EQ(Bytes(path + u".partial"), "another writer's");
  // The commit above freed .partial2, so the loop starts there. With .partial still held, all nine
  // names are now taken and Create gives up.
  for (int n = 2; n <= 9; ++n) dir.Write("r.qrp.partial" + std::to_string(n), "taken");
  CReportOutput output;
  EXPECT_EQ(output.Create(path), kErrorFileExists);
  output.Write("x");
  // Commit repeats the error of the failed Create, and the Write between them goes nowhere, so a
  // caller may check the result once, at the end.
  EXPECT_EQ(output.Commit(), kErrorFileExists);
  EXPECT_EQ(Bytes(path), "new");
  EXPECT_EQ(Bytes(path + u".partial9"), "taken");
}

TEST(ReportOutput, AFolderThatIsNotThereIsTheError) {
  const testing::TempDir dir;
  CReportOutput output;
  // The system's word for it: 3 on Windows, 2 from Linux's ENOENT.
  const ErrorCode error = output.Create(dir.W("missing") + u"\\r.qrp");
  EXPECT_TRUE(error == kErrorPathNotFound || error == kErrorFileNotFound) << error;
  EXPECT_EQ(output.Commit(), error);
  EXPECT_FALSE(PathExists(dir.W("missing")));
}

}  // namespace
}  // namespace solvix
