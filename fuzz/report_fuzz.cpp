// Fuzzes OpenReport over a report and the event files beside it, then asks
// every query of the checks over whatever tables the input built.
//
// Input: one flag byte, then parts separated by "#EVT": the report, the
// combined event file, the Application and the System event file. Bit 0 of
// the flag gives the combined file, bit 1 the Application file, bit 2 the
// System file (each only when its part is there); bit 3 gives the report as
// it stands instead of as UTF-16.
//
// The files are given to the reader in memory, and each input gets a reader
// of its own: nothing is written to disk, and nothing of one input is left
// for the next (libFuzzer then finds as many allocations as releases, and
// need not run an input again to look for leaks).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/report_input.h"
#include "report/qrn_rpt_info.h"
#include "report/report_files.h"

namespace {

using namespace solvix;

std::vector<std::string_view> SplitParts(std::string_view data) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t pos = data.find("#EVT");
    if (pos == std::string_view::npos) break;
    parts.push_back(data.substr(0, pos));
    data.remove_prefix(pos + 4);
  }
  parts.push_back(data);
  return parts;
}

void AskEverything(const CQrnRptInfo& info) {
  static constexpr WStringView kPaths[] = {u"c:\\windows\\notepad.exe", u"notepad.exe", u"*", u"", u"\\", u"a"};
  WString text;
  std::uint32_t number = 0;
  std::uint64_t size = 0;
  std::int32_t build = 0;
  for (const WStringView path : kPaths) {
    info.ExistsFile(path);
    for (const std::int32_t column : {IDS_COL_NAME, IDS_COL_VERSION, IDS_COL_STATUS, IDS_COL_COMPANY}) {
      info.GetFileField(path, column, &text);
    }
    info.GetFileAttr(path, &number);
    info.GetFileSize(path, &size);
    info.GetFileVersion(path, &number, &number, &number, &number);
    info.ExistsProcess(path);
    info.ExistsRunUnderPath(path);
    for (const WStringView module : kPaths) info.ExistsModuleInProcess(path, module);
    info.ExistsInstall(path);
    info.ExistsLsp(path);
    info.GetRegKey(path, &number);
    info.GetRegDword(path, &number);
    info.GetRegString(path, &text);
    info.IsUntrustedPublisher(path);
    info.IsServiceRegistered(path);
    info.IsServiceRunning(path);
    info.IsServiceSigned(path);
    info.GetProductBuild(path, &build);
    info.TranslatePath(path, &text);
  }
  WStringArray items;
  info.GetUnsignedRunningServices(&items);
  info.GetWindowsFolder();
  info.GetProgramFilesFolder();
  info.GetCommonFilesFolder();
  for (const auto* list : {&info.GetAppEvents(), &info.GetSysEvents(), &info.GetSecEvents()}) {
    for (const auto& record : *list) {
      if (record->m_arrStrings.empty()) __builtin_trap();  // every record has its description
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::vector<std::string_view> parts =
      SplitParts(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  const std::string report = (flags & 8) ? std::string(parts[0]) : fuzz::Utf16Report(parts[0]);
  CReportFiles files;
  files.Set(fuzz::kSettingsPath, fuzz::LabelSettings());
  files.Set(u"pc\\r.qrp", report);
  const char16_t* eventFiles[] = {u"pc\\Evt_Windows.txt", u"pc\\Evt_Application.txt", u"pc\\Evt_System.txt"};
  for (std::size_t i = 0; i < 3; ++i) {
    if ((flags & (1u << i)) && parts.size() > i + 1) files.Set(eventFiles[i], parts[i + 1]);
  }

  // No work folder: the documents of the report are not written.
  CQrnRptInfo info({WString(fuzz::kSettingsPath), u""}, &files);
  info.AddPathAlias(u"c:\\windows", u"/tmp/w");
  const ErrorCode error = info.OpenReport(u"pc\\r.qrp");
  if (error != kErrorSuccess && error != kErrorBadFormat && error != kErrorReportUnrecognized) __builtin_trap();
  AskEverything(info);
  return 0;
}
