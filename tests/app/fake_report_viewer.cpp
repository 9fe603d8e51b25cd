// Stands in for the report viewer QrnRptV.exe in the tests of dropped
// archives. Called as
//   QrnRptV.exe /x "<archive>" /target="<folder>" /ui
// it appends its command line to QrnRptV.log beside itself, the archive and
// target arguments as it splits them to QrnRptV.args, and "unpacks" the
// archive: a test archive is a text file of lines "<relative path>=<file>",
// and each file is copied to <folder>\<relative path>.
#include <windows.h>

#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::wstring ExeFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.find_last_of(L'\\'));
}

std::wstring FromUtf8(const std::string& text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string ToUtf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr, nullptr);
  return narrow;
}

}  // namespace

int wmain() {
  {
    std::ofstream log(std::filesystem::path(ExeFolder() + L"\\QrnRptV.log"), std::ios::app | std::ios::binary);
    log << ToUtf8(GetCommandLineW()) << "\n";
  }
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::wstring archive;
  std::wstring target;
  for (int i = 1; i < count; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"/x" && i + 1 < count) archive = argv[++i];
    if (arg.rfind(L"/target=", 0) == 0) target = arg.substr(8);
  }
  LocalFree(argv);
  {
    std::ofstream args(std::filesystem::path(ExeFolder() + L"\\QrnRptV.args"), std::ios::app | std::ios::binary);
    args << "archive=" << ToUtf8(archive) << "\ntarget=" << ToUtf8(target) << "\n";
  }
  if (archive.empty() || target.empty()) return 2;

  std::ifstream in{std::filesystem::path(archive)};
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::filesystem::path to = std::filesystem::path(target) / FromUtf8(line.substr(0, eq));
    std::error_code ec;
    std::filesystem::create_directories(to.parent_path(), ec);
    std::filesystem::copy_file(FromUtf8(line.substr(eq + 1)), to, std::filesystem::copy_options::overwrite_existing,
                               ec);
  }
  return 0;
}
