// Fuzzes OpenReport over a report and the event files beside it, then asks
// every query of the checks over whatever tables the input built.
//
// Input: one flag byte, then parts separated by "#EVT": the report, the
// combined event file, the Application and the System event file. Bit 0 of
// the flag writes the combined file, bit 1 the Application file, bit 2 the
// System file (each only when its part is there); bit 3 writes the report as
// given instead of as UTF-16.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "report/qrn_rpt_info.h"
#include "report/testing/report_writer.h"

namespace {

using namespace solvix;

struct Folder {
  std::filesystem::path dir;
  WString ini;
  WString work;

  Folder() {
    dir = std::filesystem::temp_directory_path() / ("sx-report-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // English labels only: the settings file is read once per key at every
    // open, and a smaller file leaves more time for the report itself.
    const auto english = report_testing::ReportLabels::English();
    const WString section = report_testing::LabelSettingsSection({&english});
    Write("Solvara.ini", report_testing::ReportEncoding::Utf16().Start() +
                             report_testing::ReportEncoding::Utf16().Encode(section));
    ini = Path("Solvara.ini");
    work = Path("work");
  }
  WString Path(const char* name) const { return FromUtf8((dir / name).string()); }
  void Write(const char* name, std::string_view bytes) const {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void Remove(const char* name) const {
    std::error_code ec;
    std::filesystem::remove(dir / name, ec);
  }
};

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
  static const Folder folder;
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::vector<std::string_view> parts =
      SplitParts(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  if (flags & 8) {
    folder.Write("r.qrp", parts[0]);
  } else {
    // Most reports are UTF-16: give the fuzzer's bytes as code units.
    std::string bytes = "\xFF\xFE";
    for (const char c : parts[0]) {
      bytes.push_back(c);
      bytes.push_back(static_cast<unsigned char>(c) >= 0x80 ? '\xAC' : '\0');
    }
    folder.Write("r.qrp", bytes);
  }
  const char* eventFiles[] = {"Evt_Windows.txt", "Evt_Application.txt", "Evt_System.txt"};
  for (std::size_t i = 0; i < 3; ++i) {
    if ((flags & (1u << i)) && parts.size() > i + 1) {
      folder.Write(eventFiles[i], parts[i + 1]);
    } else {
      folder.Remove(eventFiles[i]);
    }
  }

  // One reader for every input, as a program that opens report after report:
  // nothing of one report may reach the next.
  static CQrnRptInfo info({folder.ini, folder.work});
  info.AddPathAlias(u"c:\\windows", u"/tmp/w");
  const ErrorCode error = info.OpenReport(folder.Path("r.qrp"));
  if (error != kErrorSuccess && error != kErrorBadFormat && error != kErrorReportUnrecognized) __builtin_trap();
  AskEverything(info);
  return 0;
}
