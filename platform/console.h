// Standard output and error of the command line, as UTF-8 bytes.
//
// On Windows stdout and stderr are switched to binary mode (no LF -> CR LF
// translation, so that a decrypted file comes out byte for byte) and the
// console's output code page to UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace solvix {

void PrepareConsoleOutput();
void WriteStdout(std::string_view utf8);
void WriteStderr(std::string_view utf8);
// The width in columns of the terminal that standard error writes to; 0 when
// it writes to a file or a pipe.
int StderrTerminalColumns();

// The program's arguments as UTF-8 (on Windows from the wide command line,
// since argv holds them in the ANSI code page).
std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace solvix
