// Inputs that are not what they seem, given to solvix-cli as a user gives
// them: data folders with nothing to run on or files that cannot be read,
// and special files (pipes, devices, sockets, link loops, a line without
// end) given as reports. Each row says the outcome the run must give: no
// row may end in "nothing found" with exit 0, and a message names the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::RunCliOnUnsignedRules;
using testing::RunProgram;
using testing::TempDir;

const std::string& kSep = testing::kShownSeparator;

constexpr const char* kSampleReport = SX_SOURCE_DIR "/data/sample/sample.qrp";

class BadInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    // A copy of the bundled data folder that each case spoils in its own way.
    fs::copy(testing::BinFolder() + "/Data", m_dir.path() / "Data", fs::copy_options::recursive);
  }

  std::string Data() const { return ToUtf8(m_dir.W("Data")); }
  // A path below the data folder as messages print it.
  std::string Shown(const std::string& relative) const {
    std::string shown = Data() + kSep + relative;
    for (char& c : shown) {
      if (c == '/' || c == '\\') c = kSep[0];
    }
    return shown;
  }

  ProgramResult Run(const std::string& command, const std::string& report = kSampleReport) const {
    // The folders are spoilt copies of the signed data: run as a rule
    // author runs folders of their own.
    if (command == "scan") return RunCliOnUnsignedRules({"scan", "--report", report, "--data", Data()});
    if (command == "find") return RunCliOnUnsignedRules({"find", "", "--data", Data()});
    return RunProgram("solvix-cli", {command, "--data", Data()});
  }

  TempDir m_dir;
};

// What a command must give for a spoilt data folder: its exit status and a
// text its message holds (empty: no message at all).
struct Outcome {
  int exitCode;
  std::string message;
};

TEST_F(BadInputs, DataFoldersWithNothingToRunOnOrFilesThatCannotBeRead) {
  const fs::path data = m_dir.path() / "Data";
  const std::string troubles = Shown("Troubles");
  const std::string noTroubleFiles = "no trouble files (*.db) in " + troubles + " (give --data DIR)";
  const struct {
    const char* what;
    void (*spoil)(const fs::path& data);
    Outcome scan, verify, find;
  } cases[] = {
      {"no Troubles folder", [](const fs::path& d) { fs::remove_all(d / "Troubles"); },
       {2, "no folder " + troubles}, {2, "no folder " + troubles}, {2, "no folder " + troubles}},
      {"an empty Troubles folder",
       [](const fs::path& d) {
         fs::remove_all(d / "Troubles");
         fs::create_directory(d / "Troubles");
       },
       {2, noTroubleFiles}, {2, noTroubleFiles}, {2, noTroubleFiles}},
      {"only files that are not trouble files",
       [](const fs::path& d) {
         fs::rename(d / "Troubles" / "system.db", d / "system.db.bak");
         fs::remove_all(d / "Troubles");
         fs::create_directory(d / "Troubles");
         fs::rename(d / "system.db.bak", d / "Troubles" / "common.db");  // never read
         std::ofstream(d / "Troubles" / "notes.txt") << "not a rule file";
       },
       {2, noTroubleFiles}, {2, noTroubleFiles}, {2, noTroubleFiles}},
      // The run goes on without the products; its rows come, then the file is named.
      {"no product.db", [](const fs::path& d) { fs::remove(d / "product.db"); },
       {3, Shown("product.db") + ": no such file"}, {3, Shown("product.db") + ": no such file"}, {0, ""}},
      // A folder in place of a file cannot be opened, whoever runs the test.
      {"product.db unreadable",
       [](const fs::path& d) {
         fs::remove(d / "product.db");
         fs::create_directory(d / "product.db");
       },
       {3, Shown("product.db") + ": access denied"}, {3, Shown("product.db") + ": access denied"}, {0, ""}},
      {"a trouble file unreadable", [](const fs::path& d) { fs::create_directory(d / "Troubles" / "extra.db"); },
       {3, Shown("Troubles/extra.db") + ": access denied"}, {3, Shown("Troubles/extra.db") + ": access denied"},
       {3, Shown("Troubles/extra.db") + ": access denied"}},
      {"Solvara.ini unreadable",
       [](const fs::path& d) {
         fs::remove(d / "Solvara.ini");
         fs::create_directory(d / "Solvara.ini");
       },
       {2, Shown("Solvara.ini") + ": access denied"}, {2, Shown("Solvara.ini") + ": access denied"},
       {2, Shown("Solvara.ini") + ": access denied"}},
#ifndef _WIN32
      {"a trouble file in a loop of links",
       [](const fs::path& d) {
         fs::create_symlink(d / "Troubles" / "loop-b.db", d / "Troubles" / "loop-a.db");
         fs::create_symlink(d / "Troubles" / "loop-a.db", d / "Troubles" / "loop-b.db");
       },
       {3, Shown("Troubles/loop-a.db") + ": too many levels of symbolic links"},
       {3, Shown("Troubles/loop-a.db") + ": too many levels of symbolic links"},
       {3, Shown("Troubles/loop-a.db") + ": too many levels of symbolic links"}},
      // Opening a pipe that nobody writes to would wait for ever.
      {"a trouble file that is a pipe",
       [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "Troubles" / "pipe.db").c_str(), 0600), 0); },
       {3, Shown("Troubles/pipe.db") + ": not a regular file"}, {3, Shown("Troubles/pipe.db") + ": not a regular file"},
       {3, Shown("Troubles/pipe.db") + ": not a regular file"}},
#endif
  };
  const fs::path pristine = m_dir.path() / "pristine";
  fs::copy(data, pristine, fs::copy_options::recursive);
  for (const auto& c : cases) {
    fs::remove_all(data);
    fs::copy(pristine, data, fs::copy_options::recursive);
    c.spoil(data);
    const struct {
      const char* command;
      const Outcome& outcome;
    } runs[] = {{"scan", c.scan}, {"verify", c.verify}, {"find", c.find}};
    for (const auto& run : runs) {
      const ProgramResult r = Run(run.command);
      EXPECT_EQ(r.exitCode, run.outcome.exitCode) << c.what << ", " << run.command << ": " << r.err;
      if (run.outcome.message.empty()) {
        EXPECT_EQ(r.err, "") << c.what << ", " << run.command;
      } else {
        EXPECT_NE(r.err.find("solvix-cli: " + run.outcome.message), std::string::npos)
            << c.what << ", " << run.command << ": " << r.err;
      }
      // A usage error stops before the run; a run that failed still lists its rows.
      if (run.outcome.exitCode == 2) {
        EXPECT_EQ(r.out, "") << c.what << ", " << run.command;
      } else {
        EXPECT_EQ(r.out.rfind("Id  ", 0), 0u) << c.what << ", " << run.command << ": " << r.out;
      }
    }
  }
}

#ifndef _WIN32
// Given as the report: only a regular file is read. Each of these gives exit
// 3 and says what the file is, at once (none is waited on or read for ever).
TEST_F(BadInputs, SpecialFilesAreNoReports) {
  const fs::path fifo = m_dir.path() / "pipe.qrp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path socketPath = m_dir.path() / "socket.qrp";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  fs::create_symlink("/dev/zero", m_dir.path() / "zero-link.qrp");
  fs::create_symlink(m_dir.path() / "loop-b.qrp", m_dir.path() / "loop-a.qrp");
  fs::create_symlink(m_dir.path() / "loop-a.qrp", m_dir.path() / "loop-b.qrp");
  // A regular file of 65 MB without a line break: no report has such a line.
  const fs::path endless = m_dir.path() / "one-line.qrp";
  {
    std::ofstream out(endless, std::ios::binary);
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 65; ++i) out << block;
  }
  const std::string notRegular = ": not a regular file (a pipe, a device or a socket), not a report";
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {fifo.string(), fifo.string() + notRegular},
      {"/dev/zero", "/dev/zero" + notRegular},
      {"/dev/urandom", "/dev/urandom" + notRegular},
      {"/dev/null", "/dev/null" + notRegular},
      {socketPath.string(), socketPath.string() + notRegular},
      {(m_dir.path() / "zero-link.qrp").string(), (m_dir.path() / "zero-link.qrp").string() + notRegular},
      {(m_dir.path() / "loop-a.qrp").string(),
       (m_dir.path() / "loop-a.qrp").string() + ": too many levels of symbolic links"},
      {endless.string(), endless.string() + ": a line longer than 64 MB, not a system report"},
  };
  for (const auto& c : cases) {
    const ProgramResult r = Run("scan", c.path);
    EXPECT_EQ(r.exitCode, 3) << c.path << ": " << r.err;
    EXPECT_EQ(r.err, "solvix-cli: " + c.message + "\n") << c.path;
    // At most the table's header: no row, not even the all-clear "00".
    EXPECT_LE(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.path << ": " << r.out;
  }
  ::close(listener);
}
#endif

}  // namespace
}  // namespace solvix
