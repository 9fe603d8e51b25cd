// The result page of scan --html, built in-process from a model.
#include "cli/html_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvix::cli {
namespace {

// Checks how a scan result becomes a self-contained HTML page, calling the page code directly and
// searching the returned text. The detail tests split a trouble's detail into columns and rows;
// the page tests build on one shared model, changed by a test where it needs to, and look for
// exact fragments of markup. Hostile text runs through the model's ids, descriptions, paths and
// guide, so a fragment that appears unescaped shows up as a wrong count. The guide tests cover the
// two steps that work on a guide's own markup, inlining its images and removing its scripts.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // The search resumes behind the match, so overlapping matches count once. The part must not be
  // empty, or the position would never advance.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The values of every `name="..."` attribute in the page, character
// references turned back into the characters they stand for.
std::vector<std::string> AttributeValues(const std::string& page, const std::string& name) {
  std::vector<std::string> values;
  // The leading space makes the name match as a whole: asking for src does not find srcdoc or an
  // attribute that merely ends in src.
  const std::string open = " " + name + "=\"";
  for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
    const std::size_t start = at + open.size();
    // The first quote ends the value, which holds because the page writes quotes inside values as
    // references.
    const std::size_t end = page.find('"', start);
    std::string value = page.substr(start, end - start);
    // The ampersand has to come last. The text &amp;lt; stands for the four characters &lt; and
    // stays so in this order; decoding &amp; first would let a later pass turn it into a bare
    // angle bracket.
    for (const auto& [ref, ch] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}}) {
      std::string out;
      // Each pass builds a new string and steps over what it replaced, so a decoded character is
      // not read again in the same pass.
      for (std::size_t i = 0; i < value.size();) {
        if (value.compare(i, ref.size(), ref) == 0) {
          out += ch;
          i += ref.size();
        } else {
          out += value[i++];
        }
      }
      value = out;
    }
    values.push_back(value);
  }
  return values;
}

// The unsigned-services detail as the report form of the check writes it:
// a value with a markup character in a CDATA section.
constexpr char16_t kServicesDetail[] =
    u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<UnsignedServices>\r\n"
    u"<Service>\r\n<NAME>msupdt64</NAME>\r\n<PATH>\\??\\C:\\WINDOWS\\system32\\drivers\\msupdt64.sys</PATH>\r\n"
    u"<COMPANY></COMPANY>\r\n<PRODUCT></PRODUCT>\r\n</Service>\r\n"
    u"<Service>\r\n<NAME><![CDATA[Remote<Helper>]]></NAME>\r\n<PATH><![CDATA[C:\\Tools & More\\rhelp.exe]]></PATH>\r\n"
    u"<COMPANY><![CDATA[R&D \"Tools\"]]></COMPANY>\r\n<PRODUCT>Helper</PRODUCT>\r\n</Service>\r\n"
    u"</UnsignedServices>\r\n";

TEST(HtmlPageDetail, SplitsTheGuideDocumentIntoRecordsAndFields) {
  // The root's children are the records and their children the fields; the field names become the
  // column heads.
  const DetailTable services = SplitDetail(kServicesDetail);
  EXPECT_EQ(services.arrColumns, (WStringArray{u"NAME", u"PATH", u"COMPANY", u"PRODUCT"}));
  ASSERT_EQ(services.arrRows.size(), 2u);
  // Empty elements give empty cells, so the values after them stay under their own column.
  EXPECT_EQ(services.arrRows[0],
            (WStringArray{u"msupdt64", u"\\??\\C:\\WINDOWS\\system32\\drivers\\msupdt64.sys", u"", u""}));
  // CDATA content is taken literally: the ampersand and the angle brackets arrive without any
  // decoding.
  EXPECT_EQ(services.arrRows[1],
            (WStringArray{u"Remote<Helper>", u"C:\\Tools & More\\rhelp.exe", u"R&D \"Tools\"", u"Helper"}));

  // Entities, empty elements, a record lacking a field and one bringing a
  // new one: every row has a cell for every column.
  const DetailTable mixed = SplitDetail(
      u"<List><Item><A>x &lt;1&gt; &amp; &quot;y&quot;</A><B/></Item><Item><C>c</C><A>a</A></Item><Item/></List>");
  // Columns stand in the order in which their names first appear: A and B from the first record, C
  // added by the second.
  EXPECT_EQ(mixed.arrColumns, (WStringArray{u"A", u"B", u"C"}));
  ASSERT_EQ(mixed.arrRows.size(), 3u);
  EXPECT_EQ(mixed.arrRows[0], (WStringArray{u"x <1> & \"y\"", u"", u""}));
  // The record has C before A, but its cells follow the columns, and B, which it lacks, is empty.
  EXPECT_EQ(mixed.arrRows[1], (WStringArray{u"a", u"", u"c"}));
  // A record without fields still gives a row, filled with empty cells.
  EXPECT_EQ(mixed.arrRows[2], (WStringArray{u"", u"", u""}));
}

TEST(HtmlPageDetail, AValueSplitOverCdataSectionsIsOneValue) {
  // A name holding "]]>" (and tags after it) stands in two sections, as the
  // report form writes it: one record, the name as it was.
  const DetailTable table = SplitDetail(
      u"<UnsignedServices><Service><NAME><![CDATA[x]]]]><![CDATA[></NAME><PATH>C:\\Forged.exe</PATH>"
      u"</Service><Service><NAME>y]]></NAME><PATH>C:\\Svc\\svc.exe</PATH></Service></UnsignedServices>");
  EXPECT_EQ(table.arrColumns, (WStringArray{u"NAME", u"PATH"}));
  // The tags inside the name are text. Reading them as markup would yield two records here, with
  // the forged path in the first.
  ASSERT_EQ(table.arrRows.size(), 1u);
  EXPECT_EQ(table.arrRows[0],
            (WStringArray{u"x]]></NAME><PATH>C:\\Forged.exe</PATH></Service><Service><NAME>y", u"C:\\Svc\\svc.exe"}));
}

TEST(HtmlPageDetail, AnyOtherShapeIsSplitIntoItsLines) {
  // Text that is not wholly of the record form is kept as it stands, one row of one cell per line.
  // Tags are not stripped, entities are not decoded, and the empty lines at the end give no rows.
  // A root without records counts as such text, while an empty detail gives no rows at all.
  const struct {
    const char16_t* detail;
    std::vector<WStringArray> rows;
  } cases[] = {
      {u"first line\r\nsecond <b>line</b>\r\n\r\n", {{u"first line"}, {u"second <b>line</b>"}}},
      // Not closed, text beside the fields, an unknown entity, trailing text.
      {u"<A><B><C>1</C>", {{u"<A><B><C>1</C>"}}},
      {u"<A><B>text<C>1</C></B></A>", {{u"<A><B>text<C>1</C></B></A>"}}},
      {u"<A><B><C>&nbsp;</C></B></A>", {{u"<A><B><C>&nbsp;</C></B></A>"}}},
      {u"<A><B><C>1</C></B></A>tail", {{u"<A><B><C>1</C></B></A>tail"}}},
      {u"<A></A>", {{u"<A></A>"}}},
      {u"", {}},
  };
  for (const auto& c : cases) {
    const DetailTable table = SplitDetail(c.detail);
    // Empty columns are how a caller tells the line form from a real table.
    EXPECT_TRUE(table.arrColumns.empty()) << ToUtf8(c.detail);
    EXPECT_EQ(table.arrRows, c.rows) << ToUtf8(c.detail);
  }
}

// Three rows that the counts in the tests below depend on: a placeholder, a trouble with a guide
// and a services detail, and a trouble without a guide whose texts are full of markup. Adding or
// reordering rows changes those counts and the section numbers.
ScanPageModel SampleModel() {
  ScanPageModel model;
  model.strReportPath = u"C:\\Cases\\<b>pc</b> & \"son's\".qrp";
  model.scanTime = LocalTime{2026, 3, 5, 14, 7, 9, 250};
  model.strLanguage = u"en_us";
  // The flag set to true marks the placeholder row, which appears in the result table but is not
  // counted as a trouble and gets no section.
  model.arrRows.push_back({ResultRow{u"00", u"No troubles were found", std::nullopt}, true, std::nullopt});
  // The guide brings its own style and script, so the page tests can tell whether either one
  // escapes from its frame.
  model.arrRows.push_back({ResultRow{u"VL-1006", u"Unsigned <services> & \"more\"", WString(kServicesDetail)}, false,
                           WString(u"<html><head><style>body{color:red}</style></head>"
                                   u"<body><p class=\"a\">Fix it &amp; 'reboot'</p><script>alert(1)</script></body>"
                                   u"</html>")});
  // The description tries to close the table it is shown in, and the detail is no record document,
  // so it takes the line form.
  model.arrRows.push_back(
      {ResultRow{u"VL-<img src=x onerror=alert(1)>", u"</td></tr></table><script>alert(2)</script>",
                 WString(u"line one <iframe src=\"https://evil.example\">\r\nline two")},
       false, std::nullopt});
  return model;
}

TEST(HtmlPage, EscapesEveryTextFromTheScan) {
  const std::string page = BuildScanPage(SampleModel());
  // No markup of the scan's texts reaches the page as markup.
  for (const char* markup : {"<script", "<img", "<b>", "<iframe src"}) {
    // The page has a frame of its own, but its tag continues with class, so a frame followed
    // directly by src could only come from the scan's text.
    EXPECT_EQ(Count(page, markup), 0u) << markup;
  }
  // Each fragment includes the escaped form in its place, which shows that the text was kept and
  // not simply dropped.
  for (const char* escaped : {
           "the system report C:\\Cases\\&lt;b&gt;pc&lt;/b&gt; &amp; &quot;son&#39;s&quot;.qrp",
           "Unsigned &lt;services&gt; &amp; &quot;more&quot;",
           "&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;script&gt;alert(2)&lt;/script&gt;",
           "VL-&lt;img src=x onerror=alert(1)&gt;",
           // The detail that is no guide document: one cell per line.
           "<tr><td>line one &lt;iframe src=&quot;https://evil.example&quot;&gt;</td></tr>\n"
           "<tr><td>line two</td></tr>",
           // The services detail: a header and one row per service, CDATA values escaped.
           "<thead><tr><th>NAME</th><th>PATH</th><th>COMPANY</th><th>PRODUCT</th></tr></thead>",
           "<tr><td>Remote&lt;Helper&gt;</td><td>C:\\Tools &amp; More\\rhelp.exe</td>"
           "<td>R&amp;D &quot;Tools&quot;</td><td>Helper</td></tr>",
       }) {
    EXPECT_NE(page.find(escaped), std::string::npos) << escaped << "\n" << page;
  }
  // One table for the services and one for the detail split into lines; the placeholder row has no
  // detail and adds none.
  EXPECT_EQ(Count(page, "<table class=\"detail\">"), 2u);
}

// Beside the rows: the troubles not judged and a report that ended early,
// escaped as every text of the scan.
TEST(HtmlPage, SaysWhatWasNotJudgedAndThatTheReportIsTruncated) {
  ScanPageModel model = SampleModel();
  // Both parts are left out entirely when the model has nothing for them.
  EXPECT_EQ(BuildScanPage(model).find("not-judged"), std::string::npos);
  EXPECT_EQ(BuildScanPage(model).find("id=\"truncated\""), std::string::npos);
  // The page shortens the rule file's path to engine.db and adds the system's name for the
  // returned code, so 38 is shown with ERROR_HANDLE_EOF.
  model.arrUnjudged.push_back(
      {u"VL-<1001>", u"Service <off>", {u"C:\\Data\\Troubles\\engine.db", 12, u"is_service_running_and", 38,
                                        u"the report holds no Services section"}});
  // The model holds only the first half of the sentence; the page adds what the lost part means
  // for the troubles.
  model.strTruncation = u"the report is truncated: it ends inside its <Services> section";
  const std::string page = BuildScanPage(model);
  for (const char* text : {
           "<h2>Troubles not judged: 1</h2>",
           "<tr class=\"not-judged\"><td class=\"id\">VL-&lt;1001&gt;</td><td>Service &lt;off&gt;</td><td>engine.db: "
           "is_service_running_and at line 12 returned 38 (ERROR_HANDLE_EOF): the report holds no Services "
           "section</td></tr>",
           "<p id=\"truncated\" class=\"missing\">the report is truncated: it ends inside its &lt;Services&gt; "
           "section; the troubles that read what it lost are not judged.</p>",
       }) {
    EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
  }
}

// With a baseline: the groups, each trouble found now linked to its
// section, every text escaped as the rest of the page.
TEST(HtmlPage, ShowsWhatChangedSinceTheEarlierResultInItsGroups) {
  ScanPageModel model = SampleModel();
  // Without a comparison in the model the page does not mention a baseline anywhere, not even in
  // its styles.
  EXPECT_EQ(BuildScanPage(model).find("baseline"), std::string::npos);
  BaselineComparison comparison;
  comparison.strSource = u"C:\\Cases\\<i>before</i>.json";
  comparison.eKind = EarlierKind::kSavedScan;
  comparison.strEarlierTruncation = u"it ends inside its <Services> section";
  // The last value is the zero-based index of the trouble's row in the model, while section ids
  // count from one: 2 leads to trouble-3.
  comparison.arrNew.push_back({u"VL-<img src=x onerror=alert(1)>", u"</td></tr></table><script>alert(2)</script>",
                               TroubleState::kNotListed, TroubleState::kFound, {}, 2});
  // A fixed trouble has no row in the present result, so it has no index and its id is shown
  // without a link.
  comparison.arrFixed.push_back(
      {u"VL-2003", u"hosts & \"update\"", TroubleState::kFound, TroubleState::kNotListed, {}, std::nullopt});
  comparison.arrUnchanged.push_back(
      {u"VL-1006", u"Unsigned <services>", TroubleState::kFound, TroubleState::kFound, {}, 1});
  // This group also shows both states and the reason, because a trouble may have gone unjudged on
  // either side.
  comparison.arrNotJudged.push_back({u"VL-5001", u"OS 'old'", TroubleState::kFound, TroubleState::kNotJudged,
                                     u"platform.db: <check_os_and> returned 50", std::nullopt});
  model.baseline = comparison;
  const std::string page = BuildScanPage(model);
  // The comparison's texts come from an earlier result and contain markup too, including the
  // source path and the reason.
  for (const char* markup : {"<script", "<img", "<i>", "<check_os_and>"}) EXPECT_EQ(Count(page, markup), 0u) << markup;
  for (const char* text : {
           "<h2>Compared with an earlier result</h2>\n<p id=\"baseline-source\">The earlier scan result "
           "C:\\Cases\\&lt;i&gt;before&lt;/i&gt;.json</p>",
           "<p id=\"baseline-truncated\" class=\"missing\">it ends inside its &lt;Services&gt; section; the troubles "
           "that read what it lost were not judged.</p>",
           "<h3>New: 1</h3>\n<table id=\"baseline-new\">\n<thead><tr><th>Id</th><th>Description</th></tr></thead>\n"
           "<tbody>\n<tr class=\"baseline\"><td class=\"id\"><a href=\"#trouble-3\">VL-&lt;img src=x "
           "onerror=alert(1)&gt;</a></td><td>&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;script&gt;alert(2)&lt;/script&gt;"
           "</td></tr>\n</tbody>",
           "<table id=\"baseline-fixed\">\n<thead><tr><th>Id</th><th>Description</th></tr></thead>\n<tbody>\n"
           "<tr class=\"baseline\"><td class=\"id\">VL-2003</td><td>hosts &amp; &quot;update&quot;</td></tr>",
           "<table id=\"baseline-unchanged\">\n<thead><tr><th>Id</th><th>Description</th></tr></thead>\n<tbody>\n"
           "<tr class=\"baseline\"><td class=\"id\"><a href=\"#trouble-2\">VL-1006</a></td><td>Unsigned "
           "&lt;services&gt;</td></tr>",
           "<h3>Not judged (before, now or both): 1</h3>\n<table id=\"baseline-not-judged\">\n<thead><tr><th>Id</th>"
           "<th>Description</th><th>Before</th><th>Now</th><th>Why</th></tr></thead>\n<tbody>\n<tr class=\"baseline\">"
           "<td class=\"id\">VL-5001</td><td>OS &#39;old&#39;</td><td>found</td><td>not judged</td><td>platform.db: "
           "&lt;check_os_and&gt; returned 50</td></tr>",
       }) {
    EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
  }
  // The links lead to the sections of the troubles.
  EXPECT_NE(page.find("<section class=\"trouble\" id=\"trouble-3\">"), std::string::npos);
  // A link is of use only if its target exists, so both ids used above are looked up in the
  // sections.
  EXPECT_NE(page.find("<section class=\"trouble\" id=\"trouble-2\">"), std::string::npos);
}

TEST(HtmlPage, InlinesTheGuideInASandboxedFrameAndSaysWhenThereIsNone) {
  const ScanPageModel model = SampleModel();
  const std::string page = BuildScanPage(model);
  // One frame: the trouble with a guide. Its srcdoc is the page itself.
  EXPECT_EQ(Count(page, "<iframe"), 1u);
  // A sandbox attribute without a value applies all restrictions, so scripts in the guide cannot
  // run within the frame.
  EXPECT_NE(page.find("<iframe class=\"guide\" sandbox title=\"Guide VL-1006\" srcdoc=\""), std::string::npos);
  // Decoding the attribute gives back the guide unchanged, its script included: building the page
  // escapes the guide but does not clean it. WithoutScripts is a separate step.
  EXPECT_EQ(AttributeValues(page, "srcdoc"), std::vector<std::string>{ToUtf8(*model.arrRows[1].strGuide)});
  EXPECT_EQ(Count(page, "<style>"), 1u);  // the page's own; the guide's stays in its frame
  // The trouble without a guide says so; the placeholder row has no section.
  EXPECT_EQ(Count(page, "<p class=\"no-guide\">This trouble has no guide page in en_us.</p>"), 1u);
  // Two sections for three rows, since the placeholder is no trouble. The sections keep the row
  // numbers, so the first one is trouble-2.
  EXPECT_EQ(Count(page, "<section class=\"trouble\""), 2u);
  EXPECT_EQ(Count(page, "<tr class=\"result\">"), 3u);
  // The placeholder's id is plain text, as there is no section to link to.
  EXPECT_NE(page.find("<tr class=\"result\"><td class=\"id\">00</td><td>No troubles were found</td></tr>"),
            std::string::npos);
  EXPECT_NE(page.find("<a href=\"#trouble-2\">VL-1006</a>"), std::string::npos);
  EXPECT_NE(page.find("<section class=\"trouble\" id=\"trouble-2\">"), std::string::npos);
}

TEST(HtmlPage, TellsWhatWasScannedWhenAndTheProduct) {
  ScanPageModel model = SampleModel();
  std::string page = BuildScanPage(model);
  // Comparing rfind from position 0 with 0 tests that the page starts with this text. The
  // character set is declared at the top of the head, ahead of any text from the scan.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n", 0), 0u);
  // Nothing from elsewhere: no source but the page's own styles and data: images.
  EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                      "style-src 'unsafe-inline'; img-src data:;"),
            std::string::npos);
  // The 250 milliseconds of the model's time are not shown, and month, day and hour are padded to
  // two digits.
  EXPECT_NE(page.find("<td id=\"when\">2026-03-05 14:07:09 (local time)</td>"), std::string::npos);
  EXPECT_NE(page.find("<td id=\"product\">found</td>"), std::string::npos);
  // Two of the three rows count, because the placeholder is left out.
  EXPECT_NE(page.find("<h2>Troubles found: 2</h2>"), std::string::npos);

  // An empty report path means a live scan, so the page names the computer instead, escaped like
  // other texts.
  model.strReportPath.clear();
  model.strComputerName = u"PC-<7>";
  model.bProductMissing = true;
  // Only the placeholder row remains, which turns the list of sections into the sentence that no
  // trouble was found.
  model.arrRows.erase(model.arrRows.begin() + 1, model.arrRows.end());
  page = BuildScanPage(model);
  EXPECT_NE(page.find("<td id=\"scanned\">this computer (PC-&lt;7&gt;)</td>"), std::string::npos);
  EXPECT_NE(page.find("<td id=\"product\" class=\"missing\">missing</td>"), std::string::npos);
  EXPECT_NE(page.find("<p id=\"no-troubles\">The scan found no trouble.</p>"), std::string::npos);
  EXPECT_EQ(Count(page, "<section"), 0u);
}

TEST(HtmlPageGuideImages, ImagesBesideThePageAreInlinedAndOthersDropped) {
  std::vector<WString> asked;
  // Stands in for the folder beside the guide: it knows three pictures and records each path it is
  // asked for, whether it has it or not.
  const ImageReader reader = [&asked](WStringView path) -> std::optional<std::string> {
    asked.emplace_back(path);
    if (path == u"pic.png") return std::string("abcd");
    if (path == u"sub/p.gif") return std::string("ab");
    if (path == u"a b.jpg") return std::string("abc");
    return std::nullopt;
  };
  // The file ending gives the media type, jpg becoming image/jpeg, and the bytes follow in base64:
  // the two bytes ab give YWI= and the three bytes abc need no padding. Only the source value is
  // rewritten, in double quotes whatever the guide used; the other attributes stay. References in
  // the path are decoded before the reader is asked, and a tag whose picture cannot be had is
  // dropped whole.
  const struct {
    const char16_t* guide;
    const char16_t* expected;
  } cases[] = {
      {u"<p>x</p><img src=\"pic.png\" alt=\"a\"><p>y</p>",
       u"<p>x</p><img src=\"data:image/png;base64,YWJjZA==\" alt=\"a\"><p>y</p>"},
      {u"<IMG class=x SRC='sub/p.gif'/>", u"<IMG class=x SRC=\"data:image/gif;base64,YWI=\"/>"},
      {u"<img\nsrc=a&amp;b.jpg>", u""},
      {u"<img src = \"a b.jpg\">", u"<img src = \"data:image/jpeg;base64,YWJj\">"},
      // Elsewhere, upwards, missing, no image, no source: dropped.
      {u"a<img src=\"https://x.example/a.png\">b", u"ab"},
      {u"<img src=\"//x.example/a.png\"><img src=\"/a.png\"><img src=\"C:\\a.png\">", u""},
      {u"<img src=\"../pic.png\"><img src=\"sub/../../pic.png\"><img src=\"missing.png\">", u""},
      {u"<img src=\"notes.txt\"><img alt=\"pic.png\"><img src=\"pic.png?x=1\">", u""},
      // A data: image stays; the markup in a dropped tag's values goes with it.
      {u"<img src=\"data:image/png;base64,AAAA\">", u"<img src=\"data:image/png;base64,AAAA\">"},
      {u"<img alt=\"<img src=pic.png>\" src=\"https://x.example/\">z", u"z"},
      {u"<imgx src=\"pic.png\"><image>", u"<imgx src=\"pic.png\"><image>"},
      {u"<p>not closed <img src=\"pic.png", u"<p>not closed "},
  };
  for (const auto& c : cases) {
    // The reader is shared by all cases, so the list of paths checked after the loop covers the
    // whole table in order.
    EXPECT_EQ(InlineGuideImages(c.guide, reader), c.expected) << ToUtf8(c.guide);
  }
  // Only paths beside the page were asked for.
  EXPECT_EQ(asked, (std::vector<WString>{u"pic.png", u"sub/p.gif", u"a&b.jpg", u"a b.jpg", u"missing.png"}));
}

TEST(HtmlPage, GuidesLoseTheirScripts) {
  // The element name is matched whole and without regard to case, so scripts and noscript stay. A
  // script that is never closed takes the rest of the guide with it. As in HTML, a slash does not
  // close a script: in the fifth case everything up to the later end tag goes.
  const struct {
    WStringView guide;
    WStringView expected;
  } cases[] = {
      {u"<p>a</p><script src=\"../x.js\"></script><p>b</p>", u"<p>a</p><p>b</p>"},
      {u"<SCRIPT>var a = \"<p>\";</Script>\n<p>b</p>", u"\n<p>b</p>"},
      {u"<p>a</p><script>never closed <p>b</p>", u"<p>a</p>"},
      {u"<scripts>kept</scripts><noscript>kept</noscript>", u"<scripts>kept</scripts><noscript>kept</noscript>"},
      {u"<script/><p>a</p><script\ttype=\"x\">y</script>", u""},
      {u"no scripts", u"no scripts"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutScripts(c.guide), c.expected) << ToUtf8(c.guide);
}

TEST(HtmlPage, EscapeHtmlCoversTextAndAttributes) {
  // Both kinds of quotes are replaced, so the result fits an attribute in either; characters
  // outside ASCII pass unchanged.
  EXPECT_EQ(EscapeHtml(u"a<b>&\"c'\u00e9\uc548"), u"a&lt;b&gt;&amp;&quot;c&#39;\u00e9\uc548");
  // An ampersand is escaped even where it already begins a reference, so a text must go through
  // this once only; a second pass would show the reference itself to the reader.
  EXPECT_EQ(EscapeHtml(u"&amp;"), u"&amp;amp;");
  EXPECT_EQ(EscapeHtml(u""), u"");
}

}  // namespace
}  // namespace solvix::cli
