// Damaged, partial and wrong files given to solvix-cli scan --report with the
// bundled data, each with the outcome it must give: never "nothing found"
// with exit 0, and never a trouble the whole report does not show unless the
// run says the report is incomplete.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_folder_override.h"
#include "text/text.h"

namespace solvix {
namespace {

using testing::CTempFolderOverride;
using testing::ProgramResult;
using testing::RunProgram;
using testing::TempDir;

// Looked for directly after the report's path in the error text, hence the leading colon.
constexpr char kNoLabels[] =
    ": no section of Solvara.ini's [QrnReport] labels found: not a system report, or written in another language "
    "or encoding";

// Binary mode matters: the tests count bytes and cut at exact offsets, so line ends must come
// through unconverted. A file that can't be opened gives an empty string, not an error.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The sample report's text (UTF-16 LE after its byte order mark).
WString SampleText(const std::string& bytes) {
  WString text;
  // Starts at 2 to skip the byte order mark; the i + 1 bound leaves out an unpaired last byte.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    // Low byte first. The unsigned casts keep a byte of 0x80 or more from sign-extending into the
    // other half: 0x00 0xC8 must give 0xC800.
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return text;
}

// Reverse of SampleText, mark included: n units become 2 + 2n bytes.
std::string Utf16Bytes(const WString& text) {
  std::string bytes("\xFF\xFE", 2);
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// The text without one section: its label line up to and including the "="
// line that closes it, so that the "=" line before it frames the next label.
WString WithoutSection(const WString& text, WStringView label) {
  // The line breaks on both sides make the label match as a whole line only, not as part of a
  // longer line.
  const WString start = u"\r\n" + WString(label) + u"\r\n";
  const std::size_t at = text.find(start);
  if (at == WString::npos) return {};
  std::size_t pos = text.find(u"\r\n", at + start.size());  // past the framing line
  for (;;) {
    const std::size_t next = text.find(u"\r\n", pos + 2);
    const std::size_t end = next == WString::npos ? text.size() : next;
    // Here pos is the break before the line being tested. For "=, A, =, x, =, B" the label A, its
    // framing "=", x and the closing "=" go, leaving "=, B". Keeping at + 2 units retains the
    // break that ends the line before the label.
    if (pos + 2 < text.size() && text[pos + 2] == u'=') return text.substr(0, at + 2) + text.substr(end + 2);
    // No closing "=" line was found; the empty result fails the caller's assertion instead of
    // passing as a report.
    if (next == WString::npos) return {};
    pos = next;
  }
}

// Outcome of one run. The rows and unjudged members are pulled out of result so that runs can be
// compared by id.
struct Scan {
  int exitCode = -1;
  std::string err;
  nlohmann::json result;
  std::vector<std::string> rows;  // the trouble ids listed, "00" left out
  std::set<std::string> unjudged;
};

class BadInputs : public ::testing::Test {
 protected:
  // Runs the undamaged sample first, as the baseline for the later runs. The fatal assertions here
  // keep a test body from running against a wrong baseline.
  void SetUp() override {
    // Held in an optional because it needs the path of m_temp; declared after it, it is also
    // destroyed before it.
    m_tempOverride.emplace(ToUtf8(m_temp.W()));
    std::filesystem::copy(SX_SOURCE_DIR "/data/sample", m_reports.path(), std::filesystem::copy_options::recursive);
    m_full = ReadBytes(m_reports.path() / "sample.qrp");
    m_whole = Run(m_full);
    ASSERT_EQ(m_whole.exitCode, 1) << m_whole.err;
    ASSERT_EQ(m_whole.rows.size(), 16u);
    EXPECT_TRUE(m_whole.result["truncated"].is_null());
  }

  // Writes the bytes as case.qrp beside the copied sample files and scans that. Each call
  // overwrites the previous case, so a Scan must carry all that a test needs from its run.
  Scan Run(const std::string& bytes, const std::string& data = testing::BinFolder() + "/Data") {
    const std::string path = ToUtf8(m_reports.W("case.qrp"));
    {
      // The inner scope closes the stream, so the bytes are on disk before the program opens the
      // file.
      std::ofstream out(m_reports.path() / "case.qrp", std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    const ProgramResult r = testing::RunCliOnUnsignedRules({"scan", "--report", path, "--data", data, "--json", "--quiet"});
    Scan scan;
    scan.exitCode = r.exitCode;
    scan.err = r.err;
    // With exceptions off, output that is not JSON gives a discarded value, which is no object;
    // rows and unjudged then stay empty and the test can still report err.
    scan.result = nlohmann::json::parse(r.out, nullptr, false);
    if (scan.result.is_object()) {
      for (const auto& row : scan.result["rows"]) {
        if (row["id"] != "00") scan.rows.push_back(row["id"]);
      }
      for (const auto& t : scan.result["notJudged"]) scan.unjudged.insert(t["id"].get<std::string>());
    }
    return scan;
  }

  // No trouble the whole report does not show; every one of its troubles
  // that is gone is said to be not judged.
  void ExpectNoFalseTroubles(const Scan& scan, const std::string& what) {
    for (const std::string& id : scan.rows) {
      EXPECT_NE(std::find(m_whole.rows.begin(), m_whole.rows.end(), id), m_whole.rows.end()) << what << ": " << id;
    }
    for (const std::string& id : m_whole.rows) {
      if (std::find(scan.rows.begin(), scan.rows.end(), id) != scan.rows.end()) continue;
      EXPECT_TRUE(scan.unjudged.count(id)) << what << ": " << id << " vanished unsaid";
    }
  }

  TempDir m_temp;
  std::optional<CTempFolderOverride> m_tempOverride;
  TempDir m_reports;
  std::string m_full;
  Scan m_whole;
};

TEST_F(BadInputs, CutReportsSayTheyAreTruncatedAndListNoFalseTrouble) {
  std::string strayNul = m_full;
  // Clearing the low bit gives an even offset, so the NUL lands between two UTF-16 units: 1001
  // becomes 1000. The one extra byte shifts all later units and changes the parity of the file's
  // length.
  strayNul.insert(strayNul.size() / 3 & ~std::size_t{1}, 1, '\0');
  // The first cut is forced even and the second odd, so that each meets its own message. The last
  // one turns a count of units into bytes: a break found at unit 4010 keeps 4012 units, thus 2 +
  // 8024 = 8026 bytes.
  const struct {
    const char* what;
    std::string bytes;
    const char* how;
  } cases[] = {
      {"cut at half", m_full.substr(0, m_full.size() / 2 & ~std::size_t{1}), "its last line has no line end"},
      {"cut mid UTF-16 unit", m_full.substr(0, (m_full.size() * 2 / 3) | 1), "odd number of bytes"},
      {"a stray NUL", strayNul, "odd number of bytes"},
      {"cut after a line end inside a section",
       m_full.substr(0, Utf16Bytes(SampleText(m_full).substr(0, SampleText(m_full).find(u"\r\n", 4000) + 2)).size()),
       "it ends inside its"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Scan scan = Run(c.bytes);
    EXPECT_EQ(scan.exitCode, 3) << scan.err;
    ASSERT_TRUE(scan.result.is_object()) << scan.err;
    ASSERT_TRUE(scan.result["truncated"].is_string());
    const std::string how = scan.result["truncated"];
    EXPECT_NE(how.find("the report is truncated: "), std::string::npos) << how;
    EXPECT_NE(how.find(c.how), std::string::npos) << how;
    EXPECT_NE(scan.err.find("the report is truncated"), std::string::npos) << scan.err;
    ExpectNoFalseTroubles(scan, c.what);
    // Strictly more than the whole report leaves unjudged, so the cut must have cost at least one
    // check its answer.
    EXPECT_GT(scan.unjudged.size(), m_whole.unjudged.size());
  }
}

TEST_F(BadInputs, AReportWithoutASectionJudgesNothingFromIt) {
  const WString text = SampleText(m_full);
  const struct {
    const char16_t* label;
    const char* name;
  } sections[] = {
      {u"제품 정보", "Products"},     {u"환경 변수", "Environment"},          {u"파일 정보", "Files"},
      {u"레지스트리 정보", "Registry"}, {u"문서", "Documents"},                {u"프로세스 및 모듈", "Processes and Modules"},
      {u"인터넷 익스플로러", "Internet Explorer"}, {u"네트워크", "Network"}, {u"서비스", "Services"},
      {u"설치된 프로그램", "Installed Programs"}, {u"윈속 카탈로그", "Winsock"}, {u"기타", "Miscellaneous"},
  };
  // Filled across the whole loop and checked after it, since a single section may be missed by no
  // check.
  std::set<std::string> lacked;  // sections that some check needed
  for (const auto& s : sections) {
    SCOPED_TRACE(s.name);
    const WString without = WithoutSection(text, s.label);
    ASSERT_FALSE(without.empty());
    // Proves that something was really removed; otherwise the scan would merely repeat the
    // baseline.
    ASSERT_LT(without.size(), text.size());
    const Scan scan = Run(Utf16Bytes(without));
    ASSERT_TRUE(scan.result.is_object()) << scan.err;
    // Losing a complete section leaves the framing intact, so it must not be reported as
    // truncation.
    EXPECT_TRUE(scan.result["truncated"].is_null());
    EXPECT_NE(scan.exitCode, 0) << scan.err;
    ExpectNoFalseTroubles(scan, s.name);
    // A check that needed the section says so.
    for (const auto& t : scan.result["notJudged"]) {
      // 38 is the Windows error ERROR_HANDLE_EOF; entries left unjudged for other reasons are
      // passed over.
      if (t["code"] != 38) continue;
      EXPECT_EQ(t["codeName"], "ERROR_HANDLE_EOF") << t.dump();
      EXPECT_NE(t["lack"].get<std::string>().find(std::string("the report holds no ") + s.name + " section"),
                std::string::npos)
          << t.dump();
      lacked.insert(s.name);
    }
  }
  // Environment, Documents, Network and Installed Programs are not demanded here, though the loop
  // above still tests their removal.
  for (const char* name : {"Files", "Registry", "Processes and Modules", "Services", "Products", "Miscellaneous",
                           "Internet Explorer", "Winsock"}) {
    EXPECT_TRUE(lacked.count(name)) << name;
  }
}

TEST_F(BadInputs, FilesWithNoLabelOfTheSettingsAreNoReports) {
  const WString text = SampleText(m_full);
  const std::string korean = WideToMultiByte(text, 949);
  std::string settings = ReadBytes(std::filesystem::path(testing::BinFolder()) / "Data" / "Solvara.ini");
  // The bundled data with a settings file that lost its label section.
  TempDir data;
  std::filesystem::copy(testing::BinFolder() + "/Data", data.path(), std::filesystem::copy_options::recursive);
  {
    const WString ini = SampleText(settings);
    const std::size_t from = ini.find(u"[QrnReport]");
    ASSERT_NE(from, WString::npos);
    const std::size_t to = ini.find(u"\r\n[", from);
    std::ofstream out(data.path() / "Solvara.ini", std::ios::binary | std::ios::trunc);
    // Resumes at to + 2, past the line break, so the next "[" starts its own line; if no section
    // follows, the rest of the file goes.
    out << Utf16Bytes(ini.substr(0, from) + (to == WString::npos ? WString() : ini.substr(to + 2)));
  }
  const struct {
    const char* what;
    std::string bytes;
    std::string data;
  } cases[] = {
      {"three lines", "^:dt:x\r\n=\r\nanything\r\n", ""},
      {"UTF-8 without a byte order mark", ToUtf8(text), ""},
      {"CP949 without a code page line", korean, ""},
      {"^:cp:1200", "^:cp:1200\r\n" + korean, ""},
      {"an unparsable code page", "^:cp:x\r\n" + korean, ""},
      {"a settings file without [QrnReport]", m_full, ToUtf8(data.W())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty data field selects Run's default, the bundled data.
    const Scan scan = c.data.empty() ? Run(c.bytes) : Run(c.bytes, c.data);
    EXPECT_EQ(scan.exitCode, 3) << scan.err;
    EXPECT_NE(scan.err.find(ToUtf8(m_reports.W("case.qrp")) + kNoLabels), std::string::npos) << scan.err;
    EXPECT_TRUE(scan.rows.empty());
  }
  // The same settings read the report with its code page named.
  const Scan named = Run("^:cp:949\r\n" + korean);
  EXPECT_EQ(named.rows, m_whole.rows) << named.err;
  EXPECT_TRUE(named.result["truncated"].is_null()) << named.err;
  // Read line by line (a double-byte code page), a last line without its
  // break still tells a cut file.
  const Scan cut = Run("^:cp:949\r\n" + korean.substr(0, korean.size() - 2));
  EXPECT_EQ(cut.exitCode, 3) << cut.err;
  EXPECT_NE(cut.result["truncated"].get<std::string>().find("its last line has no line end"), std::string::npos);
}

}  // namespace
}  // namespace solvix
