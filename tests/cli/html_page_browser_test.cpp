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

#include "tests/support/run_program.h"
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

  // Chromium without a window, a profile of its own in the test's folder
  // and, as root, without its sandbox (it refuses to start otherwise).
  ProgramResult Chromium(std::vector<std::string> args) const {
    std::vector<std::string> all{"--headless", "--disable-gpu", "--no-first-run", "--disable-dev-shm-usage",
                                 "--hide-scrollbars", "--user-data-dir=" + (m_work.path() / "profile").string()};
    if (geteuid() == 0) all.emplace_back("--no-sandbox");
    all.insert(all.end(), args.begin(), args.end());
    all.push_back("file://" + m_page.string());
    return RunProgramFile(kChromium, all);
  }

  TempDir m_work;
  std::filesystem::path m_page;
};

TEST_F(HtmlPageBrowser, ShowsEveryRowTheGuideFramesAndTheDetailTable) {
  const ProgramResult dom = Chromium({"--dump-dom"});
  ASSERT_EQ(dom.exitCode, 0) << dom.err;
  // The 18 rows of the sample report, the placeholder row among them; a
  // section with a sandboxed guide frame for each of the 17 troubles.
  EXPECT_EQ(CountOf(dom.out, "<tr class=\"result\">"), 18u) << dom.out.substr(0, 2000);
  EXPECT_EQ(CountOf(dom.out, "<section class=\"trouble\""), 17u);
  EXPECT_EQ(CountOf(dom.out, "<iframe class=\"guide\" sandbox=\"\" title=\"Guide VL-"), 17u);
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
  const char* folder = std::getenv("SX_SCREENSHOT_DIR");
  const std::filesystem::path out = folder ? std::filesystem::path(folder) : m_work.path();
  std::filesystem::create_directories(out);
  const std::filesystem::path shot = out / "html_page_sample.png";
  std::filesystem::remove(shot);
  const ProgramResult r = Chromium({"--screenshot=" + shot.string(), "--window-size=1200,2000"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::ifstream in(shot, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  ASSERT_GT(bytes.str().size(), 10000u) << shot;
  EXPECT_EQ(bytes.str().substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
}  // namespace solvix
