/*
 * Sends UTF-8 bytes to the standard streams and rebuilds the arguments from the process's wide
 * command line. PrepareConsoleOutput has to run before the first write, since the stream modes
 * affect only what is written afterwards.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

#include <cstdio>

#include "platform/console.h"
#include "text/text.h"

namespace solvix {

void PrepareConsoleOutput() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return {argv, argv + argc};
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    const std::wstring arg(wide[i]);
    out.push_back(ToUtf8(WString(arg.begin(), arg.end())));
  }
  // The pointers and the strings share one block, so a single call frees them, after the copies
  // are made.
  LocalFree(wide);
  return out;
}

void WriteStdout(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

void WriteStderr(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

int StderrTerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  // Fails for a file or a pipe: only a console has a screen buffer.
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
  // Both edges are inclusive: Left 0 and Right 119 make 120 columns.
  return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace solvix
