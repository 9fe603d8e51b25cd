// What the main window makes of a file dropped onto it: a report to scan,
// found directly or inside an archive that the report viewer unpacks.
#pragma once

#include "platform/launch.h"
#include "text/text.h"

namespace solvix {

class ICommandRunner;

inline constexpr WStringView kReportViewerName = u"QrnRptV.exe";
inline constexpr WStringView kErrorCaption = u"Error";
inline constexpr WStringView kViewerMissingText = u"not found QrnRptV.exe";
inline constexpr WStringView kReportMissingText = u"not found qrp";
inline constexpr WStringView kNoExtractFolderText = u"The archive cannot be unpacked: no folder could be made for it.";
// The folder below the work folder that an archive is unpacked into.
inline constexpr WStringView kExtractFolderName = u"Arc";

// A name longer than ".arc" that ends in ".arc", in any case.
bool IsArchivePath(WStringView path);
// The name from its first dot on is ".qrp", in any case ("x.v2.qrp" is not).
bool HasReportExtension(WStringView fileName);
// The first report file below `folder`: the files of a folder in listing
// order, then each subfolder the same way. Empty when there is none.
WString FindReportFile(WStringView folder);

// Whether a dropped name may be used at all. Drops reach this elevated
// program from processes without its rights, so a name is taken only when it
// is a full path on a local drive that names an existing regular file and
// holds no double quote: no network name that would make the program
// authenticate to another computer, and nothing that could add arguments to
// the viewer's command line.
bool IsAcceptedDropName(WStringView path);

// "<folder>\QrnRptV.exe".
WString ReportViewerPath(WStringView folder);
// The viewer's launch that unpacks `archive` below `target`; the viewer gets
// each path back exactly as given. A viewer path that is no full path gives
// no launch (the error of MakeProgramLaunch).
ErrorCode ReportViewerLaunch(WStringView viewer, WStringView archive, WStringView target, ProgramLaunch* launch);

enum class DropResult {
  kReport,          // *reportPath is the report to scan
  kViewerMissing,   // "not found QrnRptV.exe"
  kReportMissing,   // "not found qrp"
  kRefused,         // not a name IsAcceptedDropName takes: nothing happens
  kNoExtractFolder, // kNoExtractFolderText: no folder of its own to unpack into
};

// Resolves one dropped file. A name IsAcceptedDropName refuses changes
// nothing and starts nothing. Otherwise the folder of the previous archive, named by
// *extractFolder, is removed first. An archive is unpacked by the viewer in
// `viewerFolder` into a new private folder "<workFolder>\Arc" (another name
// when that one is taken: CreateOwnPrivateFolder), which then becomes
// *extractFolder, and the report is looked for there; any other file is the
// report itself, whatever its name. A viewer that is missing, or that no full
// path names, is kViewerMissing.
DropResult ResolveDroppedFile(WStringView droppedPath, WStringView workFolder, WStringView viewerFolder,
                              ICommandRunner& runner, WString* extractFolder, WString* reportPath);

}  // namespace solvix
