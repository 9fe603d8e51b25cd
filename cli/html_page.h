// The result page of a scan: one self-contained HTML file to attach to a
// support ticket. What was scanned and when, the state of the guarded
// product, the rows as the scan listed them and, for every trouble, its
// detail text as a table and its guide page.
//
// The page fetches nothing: a Content-Security-Policy allows no source but
// the page itself (inline styles, data: images), and each guide page sits in
// a sandboxed iframe of its own (srcdoc), so its styles and whatever it holds
// stay inside. Every text from the scan (paths, names, ids, descriptions,
// details, guide pages) is outside input and is escaped.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/baseline.h"
#include "engine/guide_detail.h"
#include "engine/result_list.h"
#include "platform/host.h"
#include "text/text.h"

namespace solvix::cli {

// & < > " ' as character references: safe in element text and in quoted
// attribute values alike.
WString EscapeHtml(WStringView text);


// The guide page with its images made part of it: an <img> whose source is
// a file beside the page (a relative path without "..") becomes a data: URI
// of the bytes `readImage` gives for that path; any other image but a data:
// one (another address, a file that cannot be read, a type that is no image)
// is dropped. Whatever else a page would fetch, the page's policy blocks.
using ImageReader = std::function<std::optional<std::string>(WStringView relativePath)>;
// The guide page without its <script> elements: a sandboxed frame runs
// none, and a script's source would be one more thing to fetch. A script
// that is never closed takes the rest of the page with it.
WString WithoutScripts(WStringView guide);
WString InlineGuideImages(WStringView guide, const ImageReader& readImage);

// One row of the page: the row the scan listed and, for a trouble, its
// guide page (HTML text; none when the data folder has no page for it in
// the page's language).
struct PageRow {
  ResultRow row;
  bool bPlaceholder = false;  // the "nothing found" row: listed, no section of its own
  std::optional<WString> strGuide;
};

struct ScanPageModel {
  // A report scan: the report's path. A live scan: empty, and the name of
  // this computer in strComputerName.
  WString strReportPath;
  WString strComputerName;
  LocalTime scanTime;  // when the scan started, on the local clock
  bool bProductMissing = false;
  WString strLanguage;  // the language of the descriptions and guide pages
  std::vector<PageRow> arrRows;
  // Beside the rows: the troubles not judged, and how the report ended
  // early (empty when it did not).
  std::vector<UnjudgedTrouble> arrUnjudged;
  WString strTruncation;
  // With --baseline: the troubles new, fixed, unchanged and not judged
  // since the earlier result (entries that name a row link to its section).
  std::optional<BaselineComparison> baseline;
};

// The page as UTF-8.
std::string BuildScanPage(const ScanPageModel& model);

}  // namespace solvix::cli
