#include "cli/scan_page.h"

#include <algorithm>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/html_page.h"
#include "engine/guide_paths.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/host.h"

namespace solvix::cli {

namespace {

// The guide page of a trouble as text, without its scripts and with the
// images beside it inlined;
// none when there is no page or it is neither UTF-8 nor UTF-16 with a byte
// order mark.
std::optional<WString> LoadGuide(const CRuleBundle& bundle, const WString& id, const WString& language) {
  // Below the data folder, as the bundle names its files.
  const WString page = GuidePagePath(u"", id, language).substr(1);
  std::string bytes;
  if (!bundle.Read(page, &bytes).Ok()) return std::nullopt;
  WString text;
  std::string message;
  if (!DecodePlainText(bytes, &text, &message)) return std::nullopt;
  const WString folder = page.substr(0, page.rfind(u'\\') + 1);
  return InlineGuideImages(WithoutScripts(text), [&folder, &bundle](WStringView relativePath) -> std::optional<std::string> {
    std::string image;
    if (!bundle.Read(folder + ReplaceAll(relativePath, u"/", u"\\"), &image).Ok()) return std::nullopt;
    return image;
  });
}

// Creates or replaces the file; when writing fails after the file was made,
// what was written goes again.
ErrorCode WritePageFile(const WString& path, std::string_view bytes) {
  CFile file;
  if (const ErrorCode error = file.Open(path, FileAccess::kWrite, FileDisposition::kCreateAlways, kShareNone);
      error != kErrorSuccess) {
    return error;
  }
  ErrorCode error = kErrorSuccess;
  for (std::size_t done = 0; done < bytes.size() && error == kErrorSuccess;) {
    const auto chunk = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    error = file.Write(bytes.data() + done, chunk);
    done += chunk;
  }
  file.Close();
  if (error != kErrorSuccess) RemoveFile(path);
  return error;
}

std::string WriteErrorText(ErrorCode error) {
  switch (error) {
    // Creating a file, either means that its folder is missing.
    case kErrorFileNotFound:
    case kErrorPathNotFound: return "no such folder";
    case kErrorAccessDenied: return "access denied";
    default: return "error " + std::to_string(error);
  }
}

}  // namespace

int WriteScanPage(const std::string& outPath, const CRuleBundle& bundle, const WString& reportPath,
                  const RunOutcome& outcome) {
  ScanPageModel model;
  model.strReportPath = reportPath;
  if (reportPath.empty() && GetComputerNameText(&model.strComputerName) != kErrorSuccess) {
    model.strComputerName = u"name unknown";
  }
  model.scanTime = outcome.startTime;
  model.bProductMissing = outcome.bProductMissing;
  model.strLanguage = outcome.strLanguage;
  model.arrUnjudged = outcome.arrUnjudged;
  model.strTruncation = outcome.strTruncation;
  model.baseline = outcome.baseline;
  for (const ResultRow& row : outcome.arrRows) {
    PageRow page{row, IsPlaceholder(row), std::nullopt};
    if (!page.bPlaceholder) page.strGuide = LoadGuide(bundle, row.m_strId, outcome.strLanguage);
    model.arrRows.push_back(std::move(page));
  }
  const WString path = FullPathOf(ArgPath(outPath));
  if (const ErrorCode error = WritePageFile(path, BuildScanPage(model)); error != kErrorSuccess) {
    PrintError(ToUtf8(path) + ": the result page cannot be written (" + WriteErrorText(error) + ")");
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace solvix::cli
