/*
 * Builds the result page of a scan as one UTF-8 string and prepares guide pages to be embedded in
 * it. BuildScanPage appends from top to bottom: head and policy, facts, the optional baseline
 * comparison, result rows, unjudged troubles, then a section per trouble. Links and section ids
 * meet only through a row's index in arrRows plus one, so the baseline entries and both row loops
 * must count alike. WithoutScripts and InlineGuideImages edit guide HTML as plain text;
 * BuildScanPage does not call them, so their result has to be in strGuide beforehand.
 */
#include "cli/html_page.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

#include "engine/scan_explain.h"
#include "text/base64.h"

namespace solvix::cli {

namespace {

// Nothing from elsewhere: styles and images only from the page itself, and
// the guide frames (about:srcdoc) inherit the same policy.
constexpr const char* kPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; img-src data:; base-uri 'none'; form-action 'none'";

constexpr const char* kStyle = R"css(
body { font-family: "Segoe UI", "Noto Sans", "Noto Sans CJK KR", "Malgun Gothic", sans-serif; margin: 2em; }
h1 { font-size: 1.6em; margin-bottom: 0.6em; }
h2 { font-size: 1.25em; margin-top: 1.6em; border-bottom: 1px solid #ccd; padding-bottom: 0.2em; }
h3 { font-size: 1.05em; margin: 0 0 0.6em 0; }
table { border-collapse: collapse; margin: 0.4em 0 1em 0; }
th, td { border: 1px solid #ccd; padding: 0.3em 0.6em; text-align: left; vertical-align: top; }
th { background: #eef0f6; }
table.facts th { width: 11em; }
td.id { white-space: nowrap; font-family: monospace; }
td.missing { color: #b00020; font-weight: bold; }
table.detail td { font-family: monospace; word-break: break-all; }
section.trouble { border: 1px solid #ccd; border-radius: 6px; padding: 1em; margin: 1em 0; }
iframe.guide { width: 100%; height: 24em; border: 1px solid #ccd; background: #fff; }
p.no-guide { color: #666; font-style: italic; }
)css";

// Escapes first and converts to UTF-8 last. Its result is finished page text: passing it through
// again would show the reader the character references themselves.
std::string Esc(WStringView text) { return ToUtf8(EscapeHtml(text)); }

std::string FormatTime(const LocalTime& t) {
  return ToUtf8(Format(u"%04d-%02d-%02d %02d:%02d:%02d", t.nYear, t.nMonth, t.nDay, t.nHour, t.nMinute, t.nSecond));
}

// --- guide images --------------------------------------------------------------

// The media type of an image file by its extension; empty for any other file.
WStringView ImageType(WStringView path) {
  static constexpr struct {
    WStringView extension;
    WStringView type;
  } kTypes[] = {{u".png", u"image/png"},  {u".gif", u"image/gif"},      {u".jpg", u"image/jpeg"},
                {u".jpeg", u"image/jpeg"}, {u".bmp", u"image/bmp"},      {u".webp", u"image/webp"},
                {u".ico", u"image/x-icon"}, {u".svg", u"image/svg+xml"}};
  for (const auto& t : kTypes) {
    if (EndsWithNoCase(path, t.extension)) return t.type;
  }
  return {};
}

// A file beside the guide page: relative, without a scheme, a query or a
// step upwards.
bool IsBesideThePage(WStringView path) {
  if (path.empty() || path[0] == u'/' || path[0] == u'\\') return false;
  if (path.find_first_of(u":?#") != WStringView::npos) return false;
  // Backslashes become slashes first, so a\..\b is split into a, .. and b and refused. Only a
  // whole part equal to two dots counts: a..b.png passes.
  for (const WString& part : Split(ReplaceAll(path, u"\\", u"/"), u'/')) {
    if (part == u"..") return false;
  }
  return true;
}

bool IsTagSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// The value of the src attribute of the tag `tag` ("<img ...>"): its place
// in the tag, quotes included; npos when it has none.
std::pair<std::size_t, std::size_t> SourceAttribute(WStringView tag, WString* value) {
  std::size_t i = 4;  // after "<img"
  while (i < tag.size()) {
    while (i < tag.size() && (IsTagSpace(tag[i]) || tag[i] == u'/')) ++i;
    const std::size_t nameStart = i;
    while (i < tag.size() && !IsTagSpace(tag[i]) && tag[i] != u'=' && tag[i] != u'>' && tag[i] != u'/') ++i;
    const WStringView name = tag.substr(nameStart, i - nameStart);
    // Reached at the closing bracket, at the end of the tag or at a stray equals sign. Stopping
    // here also keeps the loop from spinning, as i would not move.
    if (name.empty()) break;
    while (i < tag.size() && IsTagSpace(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != u'=') continue;
    ++i;
    while (i < tag.size() && IsTagSpace(tag[i])) ++i;
    const std::size_t valueStart = i;
    std::size_t textStart = i;
    std::size_t textEnd = i;
    if (i < tag.size() && (tag[i] == u'"' || tag[i] == u'\'')) {
      const std::size_t close = tag.find(tag[i], i + 1);
      // A quote that never closes leaves no value to replace, so the tag counts as having no
      // source.
      if (close == WStringView::npos) break;
      textStart = i + 1;
      textEnd = close;
      i = close + 1;
    } else {
      while (i < tag.size() && !IsTagSpace(tag[i]) && tag[i] != u'>') ++i;
      textEnd = i;
    }
    // The first src wins, as in HTML parsers, and later ones are not looked at. With one space
    // after img and then src="a.png", the value is a.png and the pair is 9 and 16: the opening
    // quote and the place just past the closing one.
    if (EqualsNoCase(name, u"src")) {
      *value = ReplaceAll(tag.substr(textStart, textEnd - textStart), u"&amp;", u"&");
      return {valueStart, i};
    }
  }
  return {WStringView::npos, WStringView::npos};
}

// Where the tag that starts at `start` ends (after its ">"), quoted values
// skipped; npos when it does not end.
std::size_t TagEnd(WStringView html, std::size_t start) {
  // Zero while outside quotes, else the quote character that must come again to close the value.
  // An apostrophe inside double quotes is therefore plain text, and so is a closing bracket in an
  // alt text.
  char16_t quote = 0;
  for (std::size_t i = start; i < html.size(); ++i) {
    if (quote) {
      if (html[i] == quote) quote = 0;
    } else if (html[i] == u'"' || html[i] == u'\'') {
      quote = html[i];
    } else if (html[i] == u'>') {
      return i + 1;
    }
  }
  return WStringView::npos;
}

std::string DetailHtml(WStringView detail) {
  const DetailTable table = SplitDetail(detail);
  std::string html = "<table class=\"detail\">\n";
  if (!table.arrColumns.empty()) {
    html += "<thead><tr>";
    for (const WString& column : table.arrColumns) html += "<th>" + Esc(column) + "</th>";
    html += "</tr></thead>\n";
  }
  html += "<tbody>\n";
  for (const WStringArray& row : table.arrRows) {
    html += "<tr>";
    for (const WString& cell : row) html += "<td>" + Esc(cell) + "</td>";
    html += "</tr>\n";
  }
  html += "</tbody></table>\n";
  return html;
}

std::string BaselineHtml(const BaselineComparison& comparison) {
  std::string html = "<h2>Compared with an earlier result</h2>\n<p id=\"baseline-source\">The earlier ";
  html += comparison.eKind == EarlierKind::kReport ? "report " : "scan result ";
  html += Esc(comparison.strSource) + "</p>\n";
  if (!comparison.strEarlierTruncation.empty()) {
    html += "<p id=\"baseline-truncated\" class=\"missing\">" + Esc(comparison.strEarlierTruncation) +
            "; the troubles that read what it lost were not judged.</p>\n";
  }
  // Writes one group; id and title go in unescaped, so pass literals only. With states set, the
  // head gains three columns and each row the three matching cells, so the two places must change
  // together.
  const auto group = [&html](const char* id, const char* title, const std::vector<BaselineEntry>& entries,
                             bool states) {
    html += "<h3>" + std::string(title) + ": " + std::to_string(entries.size()) + "</h3>\n<table id=\"" + id +
            "\">\n<thead><tr><th>Id</th><th>Description</th>";
    html += states ? "<th>Before</th><th>Now</th><th>Why</th>" : "";
    html += "</tr></thead>\n<tbody>\n";
    for (const BaselineEntry& entry : entries) {
      const std::string shownId = Esc(entry.strId);
      html += "<tr class=\"baseline\"><td class=\"id\">";
      // A link is written only for a trouble found now that names a row. nRow counts from 0 and
      // section ids from 1, so row 2 links to trouble-3; the test is for presence, so row 0 links
      // as well.
      html += entry.nRow && entry.eNow == TroubleState::kFound
                  ? "<a href=\"#trouble-" + std::to_string(*entry.nRow + 1) + "\">" + shownId + "</a>"
                  : shownId;
      html += "</td><td>" + Esc(entry.strDescription) + "</td>";
      if (states) {
        html += std::string("<td>") + TroubleStateName(entry.eBefore) + "</td><td>" + TroubleStateName(entry.eNow) +
                "</td><td>" + Esc(entry.strReason) + "</td>";
      }
      html += "</tr>\n";
    }
    html += "</tbody>\n</table>\n";
  };
  group("baseline-new", "New", comparison.arrNew, false);
  group("baseline-fixed", "Fixed", comparison.arrFixed, false);
  group("baseline-unchanged", "Unchanged", comparison.arrUnchanged, false);
  group("baseline-not-judged", "Not judged (before, now or both)", comparison.arrNotJudged, true);
  return html;
}

}  // namespace

WString EscapeHtml(WStringView text) {
  WString out;
  out.reserve(text.size());
  // One pass over the characters keeps the ampersands written here from being escaped again, which
  // replacing one character after another could do.
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\'': out += u"&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

WString WithoutScripts(WStringView guide) {
  constexpr WStringView kOpen = u"<script";
  constexpr WStringView kClose = u"</script>";
  WString out;
  // Everything before done is settled: copied to out or dropped. For ab, a bare script element
  // holding x, then cd, at is 2, the closing tag is found at 11 and done becomes 20, which leaves
  // abcd.
  std::size_t done = 0;
  for (std::size_t at = FindNoCase(guide, kOpen); at != WStringView::npos; at = FindNoCase(guide, kOpen, done)) {
    const std::size_t next = at + kOpen.size();
    // A longer name that merely begins with script is kept: it is copied and the search goes on
    // behind it. An opening at the very end of the guide counts as a script.
    if (next < guide.size() && !IsTagSpace(guide[next]) && guide[next] != u'>' && guide[next] != u'/') {
      out += guide.substr(done, next - done);
      done = next;
      continue;
    }
    out += guide.substr(done, at - done);
    const std::size_t close = FindNoCase(guide, kClose, next);
    done = close == WStringView::npos ? guide.size() : close + kClose.size();
  }
  out += guide.substr(done);
  return out;
}

WString InlineGuideImages(WStringView guide, const ImageReader& readImage) {
  WString out;
  // The end of the last tag rewritten or dropped; text after it is copied only when the next such
  // tag, or the end of the guide, is reached.
  std::size_t done = 0;
  for (std::size_t at = FindNoCase(guide, u"<img"); at != WStringView::npos;
       at = FindNoCase(guide, u"<img", at + 1)) {
    if (at < done) continue;  // inside a tag already dropped or rewritten
    if (at + 4 < guide.size() && !IsTagSpace(guide[at + 4]) && guide[at + 4] != u'/' && guide[at + 4] != u'>') {
      continue;
    }
    const std::size_t end = TagEnd(guide, at);
    // A tag that does not end stretches to the end of the guide, so dropping it drops the rest as
    // well.
    const WStringView tag = guide.substr(at, end == WStringView::npos ? WStringView::npos : end - at);
    WString source;
    const auto [valueStart, valueEnd] = SourceAttribute(tag, &source);
    // Must come before done moves: the tag then stays in the pending text and is copied unchanged
    // later.
    if (valueStart != WStringView::npos && StartsWithNoCase(source, u"data:")) continue;
    out += guide.substr(done, at - done);
    // From here the tag counts as handled, so each continue below drops it from the page.
    done = at + tag.size();
    const WStringView type = ImageType(source);
    // readImage is reached only with a path that has a known image extension and passed
    // IsBesideThePage, so these tests have to stay ahead of the call.
    if (valueStart == WStringView::npos || type.empty() || !IsBesideThePage(source)) continue;
    const std::optional<std::string> bytes = readImage(source);
    if (!bytes) continue;
    // Only the value is replaced; the other attributes stay. The range from SourceAttribute covers
    // any original quotes, so the new ones do not double up, and base64 text contains no quote
    // that could end the value early.
    out += tag.substr(0, valueStart);
    out += u"\"data:" + WString(type) + u";base64," + FromAscii(EncodeBase64(*bytes, kBase64Alphabet, '=')) + u"\"";
    out += tag.substr(valueEnd);
  }
  out += guide.substr(std::min(done, guide.size()));
  return out;
}

std::string BuildScanPage(const ScanPageModel& model) {
  const bool live = model.strReportPath.empty();
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"";
  // The policy stands ahead of the style and the body because a policy in a meta element does not
  // cover what comes before it. It goes into a double-quoted attribute as it is, so it may use
  // single quotes only.
  html += kPolicy;
  html += "\">\n<title>Solvix scan result</title>\n<style>";
  html += kStyle;
  html += "</style>\n</head>\n<body>\n<h1>Solvix scan result</h1>\n<table class=\"facts\">\n";
  html += "<tr><th>Scanned</th><td id=\"scanned\">";
  html += live ? "this computer (" + Esc(model.strComputerName) + ")" : "the system report " + Esc(model.strReportPath);
  html += "</td></tr>\n<tr><th>Scan started</th><td id=\"when\">" + FormatTime(model.scanTime) +
          " (local time)</td></tr>\n";
  html += "<tr><th>Guarded product</th><td id=\"product\"";
  html += model.bProductMissing ? " class=\"missing\">missing" : ">found";
  html += "</td></tr>\n<tr><th>Language</th><td id=\"language\">" + Esc(model.strLanguage) + "</td></tr>\n</table>\n";

  if (!model.strTruncation.empty()) {
    html += "<p id=\"truncated\" class=\"missing\">" + Esc(model.strTruncation) +
            "; the troubles that read what it lost are not judged.</p>\n";
  }
  // What changed is what a ticket's reader looks for first.
  if (model.baseline) html += BaselineHtml(*model.baseline);
  std::size_t troubles = 0;
  for (const PageRow& row : model.arrRows) troubles += row.bPlaceholder ? 0 : 1;
  html += "<h2>Results</h2>\n<table id=\"results\">\n";
  html += "<thead><tr><th>Id</th><th>Description</th></tr></thead>\n<tbody>\n";
  // The placeholder keeps its place in the count: ids follow the index in arrRows, not the number
  // of troubles, so a trouble after two rows is trouble-3 whatever those rows are.
  for (std::size_t i = 0; i < model.arrRows.size(); ++i) {
    const PageRow& row = model.arrRows[i];
    const std::string id = Esc(row.row.m_strId);
    html += "<tr class=\"result\"><td class=\"id\">";
    html += row.bPlaceholder ? id : "<a href=\"#trouble-" + std::to_string(i + 1) + "\">" + id + "</a>";
    html += "</td><td>" + Esc(row.row.m_strDescription) + "</td></tr>\n";
  }
  html += "</tbody>\n</table>\n";

  if (!model.arrUnjudged.empty()) {
    html += "<h2>Troubles not judged: " + std::to_string(model.arrUnjudged.size()) +
            "</h2>\n<table id=\"not-judged\">\n<thead><tr><th>Id</th><th>Description</th><th>Why</th></tr></thead>\n"
            "<tbody>\n";
    for (const UnjudgedTrouble& trouble : model.arrUnjudged) {
      html += "<tr class=\"not-judged\"><td class=\"id\">" + Esc(trouble.m_strId) + "</td><td>" +
              Esc(trouble.m_strDescription) + "</td><td>" + Esc(PathFileName(trouble.m_note.m_strFile)) + ": " +
              Esc(DescribeNotJudged(trouble.m_note)) + "</td></tr>\n";
    }
    html += "</tbody>\n</table>\n";
  }

  html += "<h2>Troubles found: " + std::to_string(troubles) + "</h2>\n";
  if (troubles == 0) html += "<p id=\"no-troubles\">The scan found no trouble.</p>\n";
  for (std::size_t i = 0; i < model.arrRows.size(); ++i) {
    const PageRow& row = model.arrRows[i];
    if (row.bPlaceholder) continue;
    const std::string id = Esc(row.row.m_strId);
    html += "<section class=\"trouble\" id=\"trouble-" + std::to_string(i + 1) + "\">\n<h3>" + id + " &mdash; " +
            Esc(row.row.m_strDescription) + "</h3>\n";
    if (row.row.m_strDetail) html += DetailHtml(*row.row.m_strDetail);
    if (row.strGuide) {
      // Escaping does not flatten the guide: the browser turns the references back while reading
      // the attribute and parses the result as the frame's own document. The bare sandbox
      // attribute grants no permissions, so scripts and forms stay off there.
      html += "<iframe class=\"guide\" sandbox title=\"Guide " + id + "\" srcdoc=\"" + Esc(*row.strGuide) +
              "\"></iframe>\n";
    } else {
      html += "<p class=\"no-guide\">This trouble has no guide page in " + Esc(model.strLanguage) + ".</p>\n";
    }
    html += "</section>\n";
  }
  html += "</body>\n</html>\n";
  return html;
}

}  // namespace solvix::cli
