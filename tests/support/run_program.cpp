/*
 * Runs a program to its end and hands back its exit status with the bytes it wrote. Standard
 * output and error go to files in a temporary folder, which are read after the program has ended,
 * so a long output cannot block it as a full pipe would. On Windows the public functions meet in
 * RunWithEnvironment; elsewhere StartProgram forks and WaitForExit collects the status. The
 * terminal run differs: its standard error is read while the program is still running. The
 * functions at the end add a flag to a command line and take its traces out of the result.
 */
#include "tests/support/run_program.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "tests/support/temp_dir.h"
#include "text/text.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win_handle.h"
#else
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace solvix::testing {

namespace {

// Binary mode keeps CR LF as written on Windows. A file that cannot be opened gives an empty
// string, the same as an empty file.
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
  // Cuts the file name and the backslash before it: C:\b\bin\t.exe becomes C:\b\bin. Callers add
  // the separator themselves.
  path.resize(path.find_last_of(L'\\'));
  return ToUtf8(WString(path.begin(), path.end()));
}

namespace {

// The variables set for the life of the object, then put back as they were;
// a process started meanwhile inherits them.
class CEnvironmentForChild {
 public:
  explicit CEnvironmentForChild(const std::vector<std::pair<std::string, std::string>>& environment) {
    for (const auto& [name, value] : environment) {
      const std::wstring wideName = Wide(name);
      wchar_t old[32767];
      const DWORD n = GetEnvironmentVariableW(wideName.c_str(), old, 32767);
      // A length of zero is kept as nullopt, which makes the destructor pass a null value and so
      // delete the variable.
      m_saved.emplace_back(wideName, n > 0 ? std::optional<std::wstring>(std::wstring(old, n)) : std::nullopt);
      SetEnvironmentVariableW(wideName.c_str(), Wide(value).c_str());
    }
  }
  ~CEnvironmentForChild() {
    // Undone backwards, for a name given twice: the second entry saved the value set by the first,
    // so the original has to be put back last.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
      SetEnvironmentVariableW(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
    }
  }

 private:
  static std::wstring Wide(const std::string& text) {
    const WString wide = FromUtf8(text);
    return std::wstring(wide.begin(), wide.end());
  }
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> m_saved;
};

ProgramResult RunWithEnvironment(const std::string& path, const std::vector<std::string>& args,
                                 const std::vector<std::pair<std::string, std::string>>& environment);

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
  return RunProgramFile(BinFolder() + "\\" + program + ".exe", args);
}

ProgramResult RunProgramWithEnvironment(const std::string& program, const std::vector<std::string>& args,
                                        const std::vector<std::pair<std::string, std::string>>& environment) {
  return RunWithEnvironment(BinFolder() + "\\" + program + ".exe", args, environment);
}

ProgramResult RunProgramFile(const std::string& path, const std::vector<std::string>& args) {
  return RunWithEnvironment(path, args, {});
}

namespace {

ProgramResult RunWithEnvironment(const std::string& path, const std::vector<std::string>& args,
                                 const std::vector<std::pair<std::string, std::string>>& environment) {
  ProgramResult result;
  TempDir tmp;
  const WString outPath = tmp.W("out.txt");
  const WString errPath = tmp.W("err.txt");
  // Quotes keep an argument with spaces, or an empty one, a single argument; a quote inside is
  // escaped, so a"b becomes "a\"b".
  auto quote = [](const WString& a) {
    WString q = u"\"";
    for (char16_t c : a) {
      if (c == u'"') q += u"\\\"";
      else q += c;
    }
    return q + u"\"";
  };
  WString cmd = quote(FromUtf8(path));
  for (const auto& a : args) cmd += u" " + quote(FromUtf8(a));
  // TRUE makes the two file handles inheritable; the child gets them only together with the TRUE
  // passed to CreateProcessW.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  win::CScopedHandle out(CreateFileW(win::W(outPath), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr));
  win::CScopedHandle err(CreateFileW(win::W(errPath), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out.Get();
  si.hStdError = err.Get();
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, so it needs a buffer that can be changed.
  std::wstring line(cmd.begin(), cmd.end());
  std::optional<CEnvironmentForChild> childEnvironment(std::in_place, environment);
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  // The child took its copy of the environment when it was created, so the test's own variables
  // come back before the wait, also when the start failed.
  childEnvironment.reset();
  if (started) {
    const win::CScopedHandle process(pi.hProcess);
    const win::CScopedHandle thread(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    // Codes from 0x80000000 up turn negative: 0xC0000005 becomes -1073741819. A program that did
    // not start leaves the -1 of ProgramResult.
    result.exitCode = static_cast<int>(code);
  }
  out.Reset();
  err.Reset();
  result.out = ReadAll(tmp.path() / "out.txt");
  result.err = ReadAll(tmp.path() / "err.txt");
  return result;
}

}  // namespace

#else

std::string BinFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

namespace {

// Runs the program with stdout to a file and stderr to `errFd`, or to a file
// when it is negative; returns its exit status once it has ended.
pid_t StartProgram(const std::string& path, const std::vector<std::string>& args,
                   const std::filesystem::path& outPath, const std::filesystem::path& errPath, int errFd) {
  const pid_t pid = fork();
  if (pid == 0) {
    // argv points into these strings, so the vector must not change once the pointers are taken.
    std::vector<std::string> all{path};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // _exit, unlike exit, neither runs the test's exit handlers nor flushes the buffers that fork
    // copied from it.
    if (!freopen(outPath.c_str(), "wb", stdout)) _exit(126);
    if (errFd >= 0 ? dup2(errFd, STDERR_FILENO) < 0 : !freopen(errPath.c_str(), "wb", stderr)) _exit(126);
    execv(argv[0], argv.data());
    // Reached only when execv failed; 127 then looks like the program's own exit status, as does
    // 126 for a failed redirection.
    _exit(127);
  }
  // The parent gets here without waiting, with the child's id, or -1 when fork failed.
  return pid;
}

int WaitForExit(pid_t pid) {
  int status = 0;
  // The check of pid matters: waitpid(-1) would wait for any child. A program ended by a signal
  // gives -1 too.
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
  return RunProgramFile(BinFolder() + "/" + program, args);
}

ProgramResult RunProgramFile(const std::string& path, const std::vector<std::string>& args) {
  ProgramResult result;
  TempDir tmp;
  const auto outPath = tmp.path() / "out.txt";
  const auto errPath = tmp.path() / "err.txt";
  result.exitCode = WaitForExit(StartProgram(path, args, outPath, errPath, -1));
  result.out = ReadAll(outPath);
  result.err = ReadAll(errPath);
  return result;
}

ProgramResult RunProgramOnTerminal(const std::string& program, const std::vector<std::string>& args) {
  ProgramResult result;
  TempDir tmp;
  const auto outPath = tmp.path() / "out.txt";
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 24;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return result;
  const pid_t pid = StartProgram(BinFolder() + "/" + program, args, outPath, {}, slave);
  // While this process held the slave side open, the read loop below would never see the end.
  close(slave);
  // The terminal's side ends (EIO) once the program has closed its end.
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got > 0) {
      result.err.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(master);
  // Waited for only after the reading: a terminal buffers little, and a program that fills it
  // blocks until someone reads.
  result.exitCode = WaitForExit(pid);
  result.out = ReadAll(outPath);
  return result;
}

#endif

std::vector<std::string> WithUnsignedRules(std::vector<std::string> args) {
  // Only the first argument decides, and the flag goes last: {scan, x} becomes {scan, x,
  // --unsigned-rules}.
  if (!args.empty() && (args[0] == "scan" || args[0] == "find")) args.emplace_back("--unsigned-rules");
  return args;
}

ProgramResult StripUnsignedRulesNotice(ProgramResult result) {
  static constexpr std::string_view kWarning = "solvix-cli: warning: --unsigned-rules: ";
  if (const std::size_t at = result.err.find(kWarning); at != std::string::npos) {
    const std::size_t end = result.err.find('\n', at);
    // Takes the line feed along, so no empty line stays behind; a warning without one is cut to
    // the end of the text.
    result.err.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
  }
  // The field ends every JSON object the runs write (a record each in a triage).
  static constexpr std::string_view kField = ",\"unsignedRules\":true}";
  // Puts back the brace that the match included: {"a":1,"unsignedRules":true} becomes {"a":1}.
  // Each round shortens the text, so the loop ends.
  for (std::size_t at; (at = result.out.find(kField)) != std::string::npos;) result.out.replace(at, kField.size(), "}");
  return result;
}

ProgramResult RunCliOnUnsignedRules(const std::vector<std::string>& args) {
  return StripUnsignedRulesNotice(RunProgram("solvix-cli", WithUnsignedRules(args)));
}

}  // namespace solvix::testing
