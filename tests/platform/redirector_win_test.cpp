// The child-process runner on the real system: the output of small console
// children reaches OnOutput and the output file as the runner promises, and
// Stop leaves a running child alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/folder.h"
#include "platform/redirector.h"
#include "tests/platform/win_test_support.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

ProgramLaunch Launch(const WString& path, const char16_t* arguments) {
  ProgramLaunch launch;
  EXPECT_EQ(MakeProgramLaunch(path, arguments, &launch), kErrorSuccess) << ToUtf8(path);
  return launch;
}
ProgramLaunch Child(const char16_t* mode) { return Launch(testing::BinFolderW() + u"\\sx_redirect_child.exe", mode); }
ProgramLaunch Missing() { return Launch(testing::BinFolderW() + u"\\sx_no_such_program_here.exe", u""); }

// Keeps every piece and error message it hears.
class CRecordingRedirector final : public CRedirector {
 public:
  ~CRecordingRedirector() override { Stop(); }
  std::vector<std::string> Pieces() {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_arrPieces;
  }
  std::vector<std::string> Errors() {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_arrErrors;
  }
  std::string All() {
    std::string all;
    for (const std::string& piece : Pieces()) all += piece;
    return all;
  }

 protected:
  void OnOutput(const char* text) override {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_arrPieces.emplace_back(text);
  }
  void OnError(const char* text) override {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_arrErrors.emplace_back(text);
  }

 private:
  std::mutex m_lock;
  std::vector<std::string> m_arrPieces;
  std::vector<std::string> m_arrErrors;
};

// Runs a child to its end and stops the runner, which waits for the
// reader's last drain.
void RunToEnd(CRedirector& runner, const char16_t* mode) {
  CChildProcess process;
  ASSERT_TRUE(runner.Start(Child(mode), &process)) << GetLastError();
  ASSERT_TRUE(process.IsValid());
  EXPECT_TRUE(process.Wait(30000));
  runner.Stop();
}

TEST(RedirectorWin, AChildThatPrintsNothingLeavesNoFile) {
  testing::TempDir dir;
  const WString out = dir.W("out.txt");
  CFileRedirector runner(out);
  RunToEnd(runner, u"silent");
  EXPECT_FALSE(PathExists(out));
}

TEST(RedirectorWin, ALineEndingInCrLfReachesTheFileAsCrCrLf) {
  testing::TempDir dir;
  const WString out = dir.W("out.txt");
  CFileRedirector runner(out);
  RunToEnd(runner, u"crlf");
  std::string bytes;
  ASSERT_EQ(ReadWholeFile(out, &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, "first line\r\r\n");
  // A second run appends.
  RunToEnd(runner, u"crlf");
  ASSERT_EQ(ReadWholeFile(out, &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, "first line\r\r\nfirst line\r\r\n");
}

TEST(RedirectorWin, AThousandBytesAtOnceArriveInPiecesOfAtMost255) {
  CRecordingRedirector runner;
  RunToEnd(runner, u"burst");
  const std::vector<std::string> pieces = runner.Pieces();
  EXPECT_GE(pieces.size(), 4u);
  for (const std::string& piece : pieces) EXPECT_LE(piece.size(), 255u);
  const std::string all = runner.All();
  ASSERT_EQ(all.size(), 1000u);
  for (std::size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], static_cast<char>('a' + i % 26)) << i;
  EXPECT_TRUE(runner.Errors().empty());
}

TEST(RedirectorWin, StandardErrorJoinsStandardOutput) {
  CRecordingRedirector runner;
  RunToEnd(runner, u"joined");
  EXPECT_EQ(runner.All(), "to output\r\nto error\r\n");
}

TEST(RedirectorWin, MoreThanThePipeHoldsNeverBlocksTheChild) {
  CRecordingRedirector runner;
  RunToEnd(runner, u"flood");
  EXPECT_EQ(runner.All().size(), 200000u);
}

TEST(RedirectorWin, StopWhileTheChildRunsEndsTheReaderAndLeavesTheChildRunning) {
  CRecordingRedirector runner;
  CChildProcess process;
  ASSERT_TRUE(runner.Start(Child(u"linger"), &process));
  for (int i = 0; i < 100 && runner.All().empty(); ++i) Sleep(50);
  EXPECT_EQ(runner.All(), "ready\r\n");
  runner.Stop();
  // The reader ended on the stop event, inside the 5 s Stop waits: it was
  // not terminated, which would have said so.
  EXPECT_TRUE(runner.Errors().empty());
  EXPECT_FALSE(process.Wait(0));  // the child still runs
  // The test ends the child it started.
  EXPECT_TRUE(TerminateProcess(static_cast<HANDLE>(process.Handle()), 0));
  EXPECT_TRUE(process.Wait(10000));
}

TEST(RedirectorWin, AProgramThatDoesNotExistFailsWithTheSystemsError) {
  CRecordingRedirector runner;
  CChildProcess process;
  EXPECT_FALSE(runner.Start(Missing(), &process));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(process.IsValid());
  EXPECT_EQ(runner.Errors(), std::vector<std::string>{"Redirect console error: 2\r\n"});
}

TEST(ToolRunnerWin, TheFileIsCompleteWhenTheRunReturns) {
  testing::TempDir dir;
  const std::unique_ptr<IToolRunner> tools = CreateSystemToolRunner();
  const WString out = dir.W("tool.log");
  ASSERT_EQ(tools->RunToFile(Child(u"joined"), out), kErrorSuccess);
  std::string bytes;
  ASSERT_EQ(ReadWholeFile(out, &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, "to output\r\r\nto error\r\r\n");
  EXPECT_EQ(tools->RunToFile(Missing(), dir.W("none.log")), kErrorFunctionNotCalled);
  // A launch that names no program starts nothing at all.
  EXPECT_EQ(tools->RunToFile(ProgramLaunch(), dir.W("none.log")), kErrorFunctionNotCalled);
  EXPECT_FALSE(PathExists(dir.W("none.log")));
}

}  // namespace
}  // namespace solvix
