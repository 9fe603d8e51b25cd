/*
 * Turns a dropped path into the report to scan, running the report viewer first when the path
 * names an archive. ResolveDroppedFile leads: it refuses unusable names, removes the previous
 * archive's folder, and then either hands the path back or makes a folder, starts the viewer and
 * searches what was unpacked. The caller keeps *extractFolder from one drop to the next, because
 * that is how the next drop knows which folder to remove.
 */
#include "app/core/dropped_report.h"

#include "app/core/command_line.h"
#include "platform/folder.h"
#include "platform/system_helpers.h"

namespace solvix {

bool IsArchivePath(WStringView path) { return path.size() > 4 && EndsWithNoCase(path, u".arc"); }

bool HasReportExtension(WStringView fileName) {
  const std::size_t dot = fileName.find(u'.');
  return dot != WStringView::npos && EqualsNoCase(fileName.substr(dot), u".qrp");
}

WString FindReportFile(WStringView folder) {
  WStringArray subfolders;
  CFindFile find;
  FindData entry;
  if (find.First(WString(folder) + u"\\*", &entry) != kErrorSuccess) return {};
  do {
    if (entry.IsDotEntry()) continue;
    if (entry.IsDirectory()) {
      // Subfolders wait until the listing ends, so a report lying directly in this folder wins
      // over a deeper one.
      subfolders.push_back(entry.m_strName);
    } else if (HasReportExtension(entry.m_strName)) {
      return WString(folder) + u"\\" + entry.m_strName;
    }
  } while (find.Next(&entry));
  find.Close();
  for (const WString& name : subfolders) {
    WString found = FindReportFile(WString(folder) + u"\\" + name);
    if (!found.empty()) return found;
  }
  return {};
}

WString ReportViewerPath(WStringView folder) { return Format(u"%s\\%s", folder, kReportViewerName); }

bool IsAcceptedDropName(WStringView path) { return path.find(u'"') == WStringView::npos && IsLocalRegularFile(path); }

ErrorCode ReportViewerLaunch(WStringView viewer, WStringView archive, WStringView target, ProgramLaunch* launch) {
  return MakeProgramLaunch(
      viewer, Format(u"/x %s /target=%s /ui", QuoteCommandLineArgument(archive), QuoteCommandLineArgument(target)),
      launch);
}

DropResult ResolveDroppedFile(WStringView droppedPath, WStringView workFolder, WStringView viewerFolder,
                              ICommandRunner& runner, WString* extractFolder, WString* reportPath) {
  if (!IsAcceptedDropName(droppedPath)) return DropResult::kRefused;
  // Runs only after the name is accepted, so a refused drop leaves the previous archive's folder
  // and its report in place.
  if (!extractFolder->empty()) {
    DeleteFolderTree(*extractFolder);
    extractFolder->clear();
  }
  if (!IsArchivePath(droppedPath)) {
    *reportPath = WString(droppedPath);
    return DropResult::kReport;
  }
  // The viewer unpacks into a new folder of the program's own, never into
  // (or through) whatever is at the name already.
  WString target;
  if (!IsRealFolderAt(workFolder) ||
      CreateOwnPrivateFolder(workFolder, kExtractFolderName, &target) != kErrorSuccess) {
    return DropResult::kNoExtractFolder;
  }
  const WString viewer = ReportViewerPath(viewerFolder);
  FileStatus status;
  ProgramLaunch launch;
  if (GetFileStatus(viewer, &status) != kErrorSuccess ||
      ReportViewerLaunch(viewer, droppedPath, target, &launch) != kErrorSuccess) {
    return DropResult::kViewerMissing;
  }
  // The outcome of the run is not looked at; the search for a report decides the result. The
  // folder is recorded even when no report turns up, so that the next accepted drop removes it.
  runner.Run(launch, true);
  *extractFolder = target;
  *reportPath = FindReportFile(target);
  return reportPath->empty() ? DropResult::kReportMissing : DropResult::kReport;
}

}  // namespace solvix
