// The result page of scan --html as a browser shows it: headless Chromium
// loads the sample report's page, the test checks the DOM it built and keeps
// a screenshot (in $SX_SCREENSHOT_DIR, else the test's temporary folder).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/run_program.h"
#include "tests/support/sample_copies.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::ProgramResult;
using testing::RunProgram;
using testing::RunProgramFile;
using testing::TempDir;

constexpr const char* kChromium = "/usr/bin/chromium";

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Chromium without a window, a profile of its own in `work` and, as root,
// without its sandbox (it refuses to start otherwise), showing `address`.
ProgramResult Chromium(const std::filesystem::path& work, std::vector<std::string> args, const std::string& address) {
  std::vector<std::string> all{"--headless", "--disable-gpu", "--no-first-run", "--disable-dev-shm-usage",
                               "--hide-scrollbars", "--user-data-dir=" + (work / "profile").string()};
  if (geteuid() == 0) all.emplace_back("--no-sandbox");
  all.insert(all.end(), args.begin(), args.end());
  all.push_back(address);
  return RunProgramFile(kChromium, all);
}

// A screenshot is a PNG of some size.
void ExpectScreenshot(const std::filesystem::path& shot) {
  std::ifstream in(shot, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  ASSERT_GT(bytes.str().size(), 10000u) << shot;
  EXPECT_EQ(bytes.str().substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

std::filesystem::path ScreenshotFolder(const std::filesystem::path& fallback) {
  const char* folder = std::getenv("SX_SCREENSHOT_DIR");
  const std::filesystem::path out = folder ? std::filesystem::path(folder) : fallback;
  std::filesystem::create_directories(out);
  return out;
}

class HtmlPageBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kChromium)) GTEST_SKIP() << kChromium << " is not installed";
    m_page = m_work.path() / "sample.html";
    const ProgramResult scan = RunProgram(
        "solvix-cli", {"scan", "--report", SX_SOURCE_DIR "/data/sample/sample.qrp", "--data",
                       testing::BinFolder() + "/Data", "--lang", "en_us", "--quiet", "--html", m_page.string()});
    ASSERT_EQ(scan.exitCode, 1) << scan.err;
  }

  ProgramResult Chromium(std::vector<std::string> args) const {
    return solvix::Chromium(m_work.path(), std::move(args), "file://" + m_page.string());
  }

  TempDir m_work;
  std::filesystem::path m_page;
};

TEST_F(HtmlPageBrowser, ShowsEveryRowTheGuideFramesAndTheDetailTable) {
  const ProgramResult dom = Chromium({"--dump-dom"});
  ASSERT_EQ(dom.exitCode, 0) << dom.err;
  // The 17 rows of the sample report, the placeholder row among them; a
  // section with a sandboxed guide frame for each of the 16 troubles.
  EXPECT_EQ(CountOf(dom.out, "<tr class=\"result\">"), 17u) << dom.out.substr(0, 2000);
  EXPECT_EQ(CountOf(dom.out, "<section class=\"trouble\""), 16u);
  EXPECT_EQ(CountOf(dom.out, "<iframe class=\"guide\" sandbox=\"\" title=\"Guide VL-"), 16u);
  EXPECT_EQ(CountOf(dom.out, "<p class=\"no-guide\""), 0u);
  // The guides' markup stayed inside their frames' srcdoc.
  EXPECT_EQ(CountOf(dom.out, "<h1>"), 1u);
  EXPECT_EQ(CountOf(dom.out, "<style>"), 1u);
  // VL-1006's unsigned services as a table: a header and two rows.
  const std::size_t table = dom.out.find("<table class=\"detail\">");
  ASSERT_NE(table, std::string::npos);
  const std::string detail = dom.out.substr(table, dom.out.find("</table>", table) - table);
  EXPECT_EQ(CountOf(detail, "<th>"), 4u);
  EXPECT_EQ(CountOf(detail, "<tr>"), 3u);
  EXPECT_NE(detail.find("<td>npkcrypt</td><td>C:\\Program Files (x86)\\NPKI\\npkcrypt.dll</td>"), std::string::npos)
      << detail;
}

TEST_F(HtmlPageBrowser, TakesAScreenshot) {
  const std::filesystem::path shot = ScreenshotFolder(m_work.path()) / "html_page_sample.png";
  std::filesystem::remove(shot);
  const ProgramResult r = Chromium({"--screenshot=" + shot.string(), "--window-size=1200,2000"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ExpectScreenshot(shot);
}

// The bundled VL-1006 guide as the guide window opens it: the page from the
// The page of a scan compared with an earlier report: the sample with its
// hosts file fixed against the sample as it was.
TEST(HtmlPageBaselineBrowser, ShowsTheGroupsOfTheComparison) {
  if (!std::filesystem::exists(kChromium)) GTEST_SKIP() << kChromium << " is not installed";
  TempDir work;
  testing::CopySample(SX_SOURCE_DIR, work.path() / "before");
  testing::CopySampleWithHostsFixed(SX_SOURCE_DIR, work.path() / "after");
  const std::filesystem::path page = work.path() / "compared.html";
  const ProgramResult scan = RunProgram(
      "solvix-cli", {"scan", "--report", (work.path() / "after" / "sample.qrp").string(), "--baseline",
                     (work.path() / "before" / "sample.qrp").string(), "--data", testing::BinFolder() + "/Data",
                     "--lang", "en_us", "--quiet", "--html", page.string()});
  ASSERT_EQ(scan.exitCode, 1) << scan.err;
  const ProgramResult dom = Chromium(work.path(), {"--dump-dom"}, "file://" + page.string());
  ASSERT_EQ(dom.exitCode, 0) << dom.err;
  const auto group = [&dom](const std::string& id) {
    const std::size_t at = dom.out.find("<table id=\"" + id + "\">");
    EXPECT_NE(at, std::string::npos) << id;
    return at == std::string::npos ? std::string() : dom.out.substr(at, dom.out.find("</table>", at) - at);
  };
  EXPECT_EQ(CountOf(group("baseline-new"), "<tr class=\"baseline\">"), 0u);
  const std::string fixed = group("baseline-fixed");
  EXPECT_EQ(CountOf(fixed, "<tr class=\"baseline\">"), 1u);
  EXPECT_NE(fixed.find(std::string("<td class=\"id\">") + testing::kFixedSampleTrouble + "</td><td>" +
                       testing::kFixedSampleDescription + "</td>"),
            std::string::npos)
      << fixed;
  // Each unchanged trouble links to its section.
  const std::string unchanged = group("baseline-unchanged");
  EXPECT_EQ(CountOf(unchanged, "<tr class=\"baseline\">"), 15u);
  EXPECT_EQ(CountOf(unchanged, "<a href=\"#trouble-"), 15u);
  EXPECT_EQ(CountOf(group("baseline-not-judged"), "<tr class=\"baseline\">"),
            CountOf(dom.out, "<tr class=\"not-judged\">"));
  EXPECT_GT(CountOf(dom.out, "<tr class=\"not-judged\">"), 0u);
  const std::filesystem::path shot = ScreenshotFolder(work.path()) / "html_page_baseline.png";
  std::filesystem::remove(shot);
  const ProgramResult r = Chromium(work.path(), {"--screenshot=" + shot.string(), "--window-size=1200,2400"},
                                   "file://" + page.string());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ExpectScreenshot(shot);
}

// data folder, the sample report's unsigned services in the data.xml the
// window writes beside it (UTF-16 with its byte order mark). Chromium reads
// local files only when told to, as the system's browser control does for a
// page on the disk.
class GuidePageBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kChromium)) GTEST_SKIP() << kChromium << " is not installed";
    std::filesystem::create_directories(m_work.path() / "Guide");
    std::filesystem::copy(testing::BinFolder() + "/Data/Guide/BRVDG-VL-1006", m_work.path() / "Guide/BRVDG-VL-1006",
                          std::filesystem::copy_options::recursive);
    const ProgramResult scan =
        RunProgram("solvix-cli", {"scan", "--report", SX_SOURCE_DIR "/data/sample/sample.qrp", "--data",
                                  testing::BinFolder() + "/Data", "--quiet", "--json"});
    const nlohmann::json result = nlohmann::json::parse(scan.out, nullptr, false);
    ASSERT_TRUE(result.is_object()) << scan.out << scan.err;
    for (const auto& row : result["rows"]) {
      if (row["id"] == "VL-1006") m_detail = FromUtf8(row["detail"].get<std::string>());
    }
    ASSERT_FALSE(m_detail.empty());
  }

  void WriteData(const std::string& language) {
    const std::filesystem::path folder = m_work.path() / "Guide/VL-1006" / language;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "data.xml", std::ios::binary) << testing::Utf16LeBytes(m_detail, true);
  }
  std::string Address(const std::string& language) const {
    return "file://" + (m_work.path() / "Guide/BRVDG-VL-1006" / language / "BRVDG-VL-1006.html").string();
  }
  ProgramResult Show(const std::string& language, std::vector<std::string> args) const {
    args.insert(args.begin(), "--allow-file-access-from-files");
    return Chromium(m_work.path(), std::move(args), Address(language));
  }

  TempDir m_work;
  WString m_detail;
};

TEST_F(GuidePageBrowser, ShowsTheUnsignedServicesOfItsDataFileInBothLanguages) {
  const struct {
    std::string language;
    std::string header;
  } cases[] = {
      {"en_us", "<th>Service</th><th>Program</th><th>Company</th><th>Product</th>"},
      {"ko_kr", "<th>서비스</th><th>프로그램</th><th>제조사</th><th>제품</th>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    WriteData(c.language);
    const ProgramResult dom = Show(c.language, {"--dump-dom"});
    ASSERT_EQ(dom.exitCode, 0) << dom.err;
    const std::size_t section = dom.out.find("<div id=\"unsigned-services-section\" style=\"\">");
    ASSERT_NE(section, std::string::npos) << dom.out;
    const std::string shown = dom.out.substr(section, dom.out.find("</div>", section) - section);
    EXPECT_NE(shown.find(c.header), std::string::npos) << shown;
    EXPECT_EQ(CountOf(shown, "<tr>"), 3u) << shown;
    EXPECT_NE(shown.find("<tr><td>msupdt64</td><td>\\??\\C:\\WINDOWS\\system32\\drivers\\msupdt64.sys</td><td></td>"
                         "<td></td></tr>"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("<tr><td>npkcrypt</td><td>C:\\Program Files (x86)\\NPKI\\npkcrypt.dll</td>"
                         "<td>INCA Internet</td><td>nProtect KeyCrypt</td></tr>"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("<p id=\"no-services-list\" style=\"display:none\">"), std::string::npos) << shown;

    const std::filesystem::path shot = ScreenshotFolder(m_work.path()) / ("guide_vl1006_" + c.language + ".png");
    std::filesystem::remove(shot);
    const ProgramResult r = Show(c.language, {"--screenshot=" + shot.string(), "--window-size=900,900"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectScreenshot(shot);
  }
}

// Opened without a list (no data.xml, or a browser that may not read local
// files), the page says there is none instead of an empty table.
TEST_F(GuidePageBrowser, WithoutItsDataFileThePageSaysThereIsNoList) {
  for (const bool fileAccess : {false, true}) {
    SCOPED_TRACE(fileAccess);
    if (!fileAccess) WriteData("en_us");
    const ProgramResult dom =
        fileAccess ? Show("en_us", {"--dump-dom"}) : Chromium(m_work.path(), {"--dump-dom"}, Address("en_us"));
    ASSERT_EQ(dom.exitCode, 0) << dom.err;
    EXPECT_NE(dom.out.find("<table id=\"unsigned-services\" style=\"display: none;\">"), std::string::npos) << dom.out;
    EXPECT_NE(dom.out.find("<p id=\"no-services-list\" style=\"\">No list of services"), std::string::npos) << dom.out;
    std::filesystem::remove_all(m_work.path() / "Guide/VL-1006");
  }
}

}  // namespace
}  // namespace solvix
