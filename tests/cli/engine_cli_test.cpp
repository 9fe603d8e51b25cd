// solvix-cli find / verify / scan, run as a user runs them, over a data folder
// whose rule files were written with `solvix-cli rules encrypt`.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::ProgramResult;
using testing::RunCliOnUnsignedRules;
using testing::RunProgram;
using testing::TempDir;

// Runs the command line program as a child process and judges it by exit code, stdout and stderr.
// A test first fills a temporary data folder through the fixture: the settings file with its key
// comes first, plain rule text is then enciphered with that key, and the command under test reads
// the same folder through --data. Exit code 2 stands for a usage error or an unusable folder and 3
// for work that failed, while 0 and 1 come from runs that did their work. Many comparisons are
// exact, so wording, column spacing and line numbers of the output are all held fixed.
const std::string& kSep = testing::kShownSeparator;

// gtest builds a new fixture object for each test, so a test may rewrite or delete the settings
// file without touching the others.
class EngineCli : public ::testing::Test {
 protected:
  // Troubles must exist before WriteRules puts a file such as Troubles/a.db in it, and the
  // settings file must exist before the first WriteRules call, which takes the key from it.
  void SetUp() override {
    std::filesystem::create_directory(m_dir.path() / "Troubles");
    m_dir.Write("Solvara.ini", "[Rules]\r\nFileKey=7fA3c9E1b5D04a8F6e2C9b1D3f5A7c0E\r\n");
  }

  // The folder as UTF-8, the form in which arguments are passed to the program and paths are
  // compared with its messages.
  std::string Data() const { return ToUtf8(m_dir.W()); }

  // Enciphers plain rule text into the data folder with the rules tool.
  void WriteRules(const std::string& name, const std::string& text) {
    const WString plain = m_dir.Write("plain.txt", text);
    const std::string out = ToUtf8(m_dir.W(name));
    // The file is enciphered with the key that Solvara.ini holds at this moment; a test that
    // changes the key later leaves the files already written under the old one.
    const ProgramResult r = RunProgram("solvix-cli", {"rules", "encrypt", ToUtf8(plain), out, "--data", Data()});
    // A failed ASSERT returns from this helper only. The calling test is marked as failed but goes
    // on with the rule file possibly absent.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The plain text lay in the data folder itself, so it is removed before the command under test
    // looks at that folder.
    std::filesystem::remove(m_dir.path() / "plain.txt");
  }

  // Parses without exceptions: on bad output the expectation fails and prints the text, and the
  // caller gets a discarded value instead of a throw.
  static nlohmann::json Json(const ProgramResult& r) {
    EXPECT_TRUE(nlohmann::json::accept(r.out)) << r.out;
    return nlohmann::json::parse(r.out, nullptr, false);
  }

  TempDir m_dir;
};

TEST_F(EngineCli, VerifyReportsExactlyTheBadLines) {
  WriteRules("product.db", "product=vaultline\ninstallpath=\"HKLM\\SOFTWARE\\Quorin\\Vaultline\\InstallPath\"\n");
  WriteRules("Troubles/engine.db",
             "; engine troubles\n"
             "id=VL-1001\n"
             "product=vaultline\n"
             "description_ko_kr=엔진이 멈췄습니다\n"
             "description_en_us=The engine stopped\n"
             "this line has no equals sign\n"
             "   ; an indented comment\n"
             "exist_file_and=\"%installpath%\\VlxSvc.exe\"\n"
             "id=\n");
  const ProgramResult r = RunCliOnUnsignedRules({"verify", "--data", Data(), "--json", "--verbose"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const nlohmann::json expected = nlohmann::json::parse(R"js({"rows":[
      {"id":"VL-1001","description":"bad format(engine.db)(6)","detail":null},
      {"id":"","description":"bad format(engine.db)(9)","detail":null}],"notJudged":[],"truncated":null,
      "productMissing":false})js");
  // The whole document is compared, so an extra row, a changed order of rows or a new key fails
  // the test; the order of keys within an object does not matter.
  EXPECT_EQ(Json(r), expected);
  // With --verbose the status texts are progress on stderr, one line each.
  EXPECT_NE(r.err.find("Scaning trouble(VL-1001)...\n"), std::string::npos);
}

// Rule authors write LF, CR LF or CR; a bad line is named by the line an
// editor shows it on, empty lines counted, whichever the file used.
TEST_F(EngineCli, VerifyNumbersTheLinesAsTheirPlainFileDoes) {
  for (const std::string& end : {"\n", "\r\n", "\r"}) {
    // PrintToString shows the ending in escaped form, so a failure tells which of the three was in
    // use.
    SCOPED_TRACE(::testing::PrintToString(end));
    std::string text;
    // The bad text is the sixth entry. Counting CR LF as two line ends would name it 11, and
    // skipping empty lines would name it 4.
    for (const char* line : {"id=VL-1001", "product=vaultline", "", "description_en_us=The engine stopped", "",
                             "this line has no equals sign", "", ""}) {
      text += std::string(line) + end;
    }
    text += "=no keyword";
    WriteRules("product.db", "product=vaultline\n");
    WriteRules("Troubles/engine.db", text);
    const ProgramResult r = RunProgram("solvix-cli", {"verify", "--data", Data()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // The id column is as wide as its longest entry, here the seven characters of VL-1001, plus
    // two spaces.
    EXPECT_EQ(r.out,
              "Id       Description\n"
              "VL-1001  bad format(engine.db)(6)\n"
              "VL-1001  bad format(engine.db)(9)\n");
  }
}

TEST_F(EngineCli, VerifyOfCleanRulesListsNothing) {
  WriteRules("product.db", "product=vaultline\n");
  WriteRules("Troubles/a.db", "id=A-1\nproduct=common\ndescription_en_us=fine\n");
  const ProgramResult r = RunCliOnUnsignedRules({"verify", "--data", Data()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // With no rows the header is still printed, and its id column shrinks to the width of the word
  // Id.
  EXPECT_EQ(r.out, "Id  Description\n");
}

TEST_F(EngineCli, FindListsATroubleOncePerMatchingDescriptionLine) {
  // No product.db is written here: find does its work with the trouble files alone.
  WriteRules("Troubles/update.db",
             "id=VL-2001\n"
             "product=vaultline\n"
             "description_en_us=The Vaultline update server cannot be reached\n"
             "description_ko_kr=Vaultline 업데이트 서버에 연결할 수 없습니다\n"
             "id=CM-3001\n"
             "product=common\n"
             "description_en_us=The temporary folder is not valid\n");
  // Letter case is ignored. The word stands in the English and in the Korean description of
  // VL-2001, which gives two rows, and not in the description of CM-3001.
  ProgramResult r = RunCliOnUnsignedRules({"find", "VAULTLINE", "--data", Data(), "--json"});
  // Unlike verify, find exits with 0 although it listed rows.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string english = "The Vaultline update server cannot be reached";
  nlohmann::json rows = Json(r)["rows"];
  ASSERT_EQ(rows.size(), 2u) << r.out;
  for (const auto& row : rows) {
    EXPECT_EQ(row["id"], "VL-2001");
    EXPECT_EQ(row["description"], english);
    EXPECT_TRUE(row["detail"].is_null());
  }

  // In Korean: both rows show the Korean line, read after the first match.
  r = RunCliOnUnsignedRules({"find", "vaultline", "--data", Data(), "--lang", "KO_KR"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "Id       Description\n"
            "VL-2001  Vaultline 업데이트 서버에 연결할 수 없습니다\n"
            "VL-2001  Vaultline 업데이트 서버에 연결할 수 없습니다\n");

  // This text occurs in no description, so the single row comes from a match on the id, again
  // regardless of case.
  r = RunCliOnUnsignedRules({"find", "cm-3001", "--data", Data(), "--json"});
  rows = Json(r)["rows"];
  // Stops the test before rows[0] is read from an empty list.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["id"], "CM-3001");

  // No match is not an error: the exit code is the same 0 as for a hit, so a caller has to look at
  // the rows to tell the two apart.
  r = RunCliOnUnsignedRules({"find", "nothing like it", "--data", Data(), "--json"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(Json(r)["rows"].empty());
}

TEST_F(EngineCli, RuleFilesThatDoNotDecipherExitWithThreeAndNameTheFile) {
  // Both files have to be written before the settings file is replaced, since encrypting reads the
  // key from there.
  WriteRules("product.db", "product=vaultline\n");
  WriteRules("Troubles/a.db", "id=A-1\nproduct=common\ndescription_en_us=fine\n");
  // The key is well formed but not the one the files were written with.
  m_dir.Write("Solvara.ini", "[Rules]\r\nFileKey=0123456789abcdef0123456789ABCDEF\r\n");
  const std::string file = ToUtf8(m_dir.W()) + kSep + "Troubles" + kSep + "a.db";
  const struct {
    std::vector<std::string> args;
    const char* listed;  // a row the run lists, or null
  } cases[] = {
      {{"verify", "--data", Data()}, "unreadable(a.db)"},
      {{"find", "", "--data", Data()}, nullptr},
  };
  for (const auto& c : cases) {
    const ProgramResult r = RunCliOnUnsignedRules(c.args);
    // Failure outranks findings: verify lists a row here, which alone would mean 1, yet the exit
    // code is 3.
    EXPECT_EQ(r.exitCode, 3) << c.args[0] << ": " << r.err;
    EXPECT_NE(r.err.find("solvix-cli: " + file + ": cannot be deciphered"), std::string::npos) << r.err;
    // Only verify reports the file among its rows as well; for find the check ends with the
    // message on stderr.
    if (c.listed) {
      EXPECT_NE(r.out.find(c.listed), std::string::npos) << r.out;
    }
  }
}

TEST_F(EngineCli, StatusTextsAreOffWithoutATerminalUnlessVerbose) {
  WriteRules("product.db", "product=vaultline\n");
  WriteRules("Troubles/a.db", "id=A-1\nproduct=common\ndescription_en_us=fine\n");
  const struct {
    std::vector<std::string> extra;
    std::string err;
  } cases[] = {
      {{}, ""},
      {{"--quiet"}, ""},
      {{"--verbose"}, "Scaning product(vaultline)...\nScaning trouble(A-1)...\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"verify", "--data", Data()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ProgramResult r = RunCliOnUnsignedRules(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Compared in full, so any other output on stderr fails the test. The spelling of the status
    // texts has to match what the program prints.
    EXPECT_EQ(r.err, c.err);
  }
  // The two options contradict each other and are refused as a usage error instead of one winning.
  const ProgramResult both = RunCliOnUnsignedRules({"verify", "--data", Data(), "--quiet", "--verbose"});
  EXPECT_EQ(both.exitCode, 2) << both.err;
}

#ifndef _WIN32
// stderr on a terminal: each status text rewrites the one line before it,
// and the line is cleared at the end.
TEST_F(EngineCli, StatusTextsRewriteOneLineOnATerminal) {
  WriteRules("product.db", "product=vaultline\n");
  WriteRules("Troubles/a.db", "id=A-1\nproduct=common\ndescription_en_us=fine\n");
  for (const bool verbose : {false, true}) {
    std::vector<std::string> args{"verify", "--data", Data()};
    if (verbose) args.emplace_back("--verbose");
    // The helpers are called one by one here because the run needs a terminal; the notice is
    // stripped so that the exact comparisons below see the status texts alone.
    const ProgramResult r = testing::StripUnsignedRulesNotice(
        testing::RunProgramOnTerminal("solvix-cli", testing::WithUnsignedRules(args)));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (verbose) {
      // The terminal turns each line feed into CR LF; otherwise this is the --verbose output of a
      // run without a terminal.
      EXPECT_EQ(r.err, "Scaning product(vaultline)...\r\nScaning trouble(A-1)...\r\n");
      continue;
    }
    // The product text has 29 characters and the trouble text 23, so six spaces cover the rest of
    // the longer one. At the end 29 spaces blank the line and a last CR returns the cursor to its
    // start.
    EXPECT_EQ(r.err,
              "\rScaning product(vaultline)..."
              "\rScaning trouble(A-1)...      "  // the longer text before is covered
              "\r                             \r");
  }
}
#endif

TEST_F(EngineCli, VersionAndHelpTellWhatTheWindowTitleAndTheReadmeTell) {
  std::string build;
  // Reading stops at the first white space, so a line end after the build number stays out of the
  // string. With noskipws a file that starts with white space yields an empty string, as a missing
  // file does, and the next line catches both.
  std::ifstream(testing::BinFolder() + "/BldInfo.ini") >> std::noskipws >> build;
  ASSERT_FALSE(build.empty());
  for (const char* flag : {"--version", "-V"}) {
    const ProgramResult r = RunCliOnUnsignedRules({flag});
    EXPECT_EQ(r.exitCode, 0) << flag;
    EXPECT_EQ(r.out, "solvix-cli " SX_TEST_VERSION " Build " + build + "\n") << flag;
  }
  const ProgramResult help = RunCliOnUnsignedRules({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // These lines of the help text state the exit codes the other tests rely on; they are searched
  // one by one, so their order is not checked.
  for (const char* line : {"Exit codes:", "  0  nothing listed", "  1  troubles or bad lines listed",
                           "  2  usage error, or a data folder that cannot be used",
                           "  3  the work failed (a file missing, not deciphered, not a report, ...)"}) {
    EXPECT_NE(help.out.find(line), std::string::npos) << line << "\n" << help.out;
  }
}

TEST_F(EngineCli, MessagesNameOnlyTheOptionsOfTheCommand) {
  // Without the settings file each command below stops at the same point, which lets their hints
  // be compared.
  std::filesystem::remove(m_dir.path() / "Solvara.ini");
  const std::string ini = ToUtf8(m_dir.W()) + kSep + "Solvara.ini";
  const WString plain = m_dir.Write("plain.txt", "id=A\n");
  // Only rules encrypt accepts a key on the command line, so only its hint mentions --key. In the
  // scan case plain.txt is no report at all, yet the missing settings file is what gets reported.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"find", "x", "--data", Data()}, "no settings file " + ini + " (give --data DIR)\n"},
      {{"verify", "--data", Data()}, "no settings file " + ini + " (give --data DIR)\n"},
      {{"scan", "--report", ToUtf8(plain), "--data", Data()}, "no settings file " + ini + " (give --data DIR)\n"},
      {{"rules", "encrypt", ToUtf8(plain), ToUtf8(m_dir.W("x.db")), "--data", Data()},
       "no settings file " + ini + " (give --data DIR or --key)\n"},
  };
  for (const auto& c : cases) {
    const ProgramResult r = RunCliOnUnsignedRules(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args[0];
    EXPECT_EQ(r.err, "solvix-cli: " + c.message) << c.args[0];
  }
}

TEST_F(EngineCli, UnusableDataFoldersAndUnavailableRunsExitWithTwo) {
  const std::string missing = ToUtf8(m_dir.W("missing"));
  // A folder that does not exist has its own message, distinct from a folder without settings.
  ProgramResult r = RunCliOnUnsignedRules({"verify", "--data", missing});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("no data folder"), std::string::npos) << r.err;

  // A malformed key makes the folder unusable and gives 2; a well formed key that does not fit the
  // files gives 3, as tested above.
  m_dir.Write("Solvara.ini", "[Rules]\r\nFileKey=not a key\r\n");
  r = RunCliOnUnsignedRules({"find", "x", "--data", Data()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("FileKey"), std::string::npos) << r.err;

  std::filesystem::remove(m_dir.path() / "Solvara.ini");
  r = RunCliOnUnsignedRules({"verify", "--data", Data()});
  EXPECT_EQ(r.exitCode, 2);

  // Neither a search text nor a data folder is given, which is a usage error.
  r = RunCliOnUnsignedRules({"find"});
  EXPECT_EQ(r.exitCode, 2);
}

#ifdef _WIN32
// A live scan of this computer lists what its checks find here, and --html
// writes the page of that scan beside the rows.
TEST_F(EngineCli, LiveScanListsWhatThisComputerShowsAndWritesItsPage) {
  WriteRules("product.db", "product=vaultline\n");
  // One trouble whose file exists on a Windows system and one whose file does not, so the expected
  // result does not depend on the computer.
  WriteRules("Troubles/system.db",
             "id=T-1\n"
             "product=common\n"
             "description_en_us=kernel32 is there\n"
             "exist_file_and=\"%sysdir%\\kernel32.dll\"\n"
             "id=T-2\n"
             "product=common\n"
             "description_en_us=a file nobody made\n"
             "exist_file_and=\"%sysdir%\\no-such-solvix-file.dll\"\n");
  const std::string page = ToUtf8(m_dir.W("page.html"));
  // The same scan without --html serves as the reference: writing the page must not change what
  // goes to stdout.
  const ProgramResult plain = RunCliOnUnsignedRules({"scan", "--data", Data(), "--json", "--lang", "en_us"});
  const ProgramResult r =
      RunCliOnUnsignedRules({"scan", "--data", Data(), "--json", "--lang", "en_us", "--html", page});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.out, plain.out);
  const nlohmann::json result = Json(r);
  std::vector<std::string> ids;
  for (const auto& row : result["rows"]) ids.push_back(row["id"]);
  // T-2 is absent because its file does not exist. The list is compared whole, so an additional
  // trouble would fail too.
  EXPECT_EQ(ids, (std::vector<std::string>{"T-1"})) << r.out;
  // No Vaultline here: the common troubles are scanned all the same.
  EXPECT_EQ(result["productMissing"], true);

  std::ifstream in(std::filesystem::path(m_dir.W("page.html")), std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(html.find("this computer ("), std::string::npos);
  EXPECT_NE(html.find("kernel32 is there"), std::string::npos);
  // The page carries the troubles that were found, not those that were merely checked.
  EXPECT_EQ(html.find("a file nobody made"), std::string::npos);
}
#else
// Without --report a scan means this computer, which other systems refuse with 2. The settings
// file is in place, so the refusal is not about the data folder.
TEST_F(EngineCli, LiveScanNeedsWindows) {
  const ProgramResult r = RunCliOnUnsignedRules({"scan", "--data", Data()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("a live scan needs Windows"), std::string::npos) << r.err;
}
#endif

}  // namespace
}  // namespace solvix
