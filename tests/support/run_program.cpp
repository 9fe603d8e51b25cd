#include "tests/support/run_program.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.h"
#include "text/text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace solvix::testing {

namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

#ifdef _WIN32

std::string BinFolder() {
  wchar_t buf[4096];
  const DWORD n = GetModuleFileNameW(nullptr, buf, 4096);
  std::wstring path(buf, n);
  path.resize(path.find_last_of(L'\\'));
  return ToUtf8(WString(path.begin(), path.end()));
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
  ProgramResult result;
  TempDir tmp;
  const WString outPath = tmp.W("out.txt");
  const WString errPath = tmp.W("err.txt");
  auto quote = [](const WString& a) {
    WString q = u"\"";
    for (char16_t c : a) {
      if (c == u'"') q += u"\\\"";
      else q += c;
    }
    return q + u"\"";
  };
  WString cmd = quote(FromUtf8(BinFolder() + "\\" + program + ".exe"));
  for (const auto& a : args) cmd += u" " + quote(FromUtf8(a));
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE out = CreateFileW(reinterpret_cast<LPCWSTR>(outPath.c_str()), GENERIC_WRITE, FILE_SHARE_READ, &sa,
                           CREATE_ALWAYS, 0, nullptr);
  HANDLE err = CreateFileW(reinterpret_cast<LPCWSTR>(errPath.c_str()), GENERIC_WRITE, FILE_SHARE_READ, &sa,
                           CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  std::wstring line(cmd.begin(), cmd.end());
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    result.exitCode = static_cast<int>(code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(out);
  CloseHandle(err);
  result.out = ReadAll(tmp.path() / "out.txt");
  result.err = ReadAll(tmp.path() / "err.txt");
  return result;
}

#else

std::string BinFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
  ProgramResult result;
  TempDir tmp;
  const auto outPath = tmp.path() / "out.txt";
  const auto errPath = tmp.path() / "err.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<std::string> all{BinFolder() + "/" + program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (!freopen(outPath.c_str(), "wb", stdout) || !freopen(errPath.c_str(), "wb", stderr)) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = ReadAll(outPath);
  result.err = ReadAll(errPath);
  return result;
}

#endif

}  // namespace solvix::testing
