// Runs one of the build's programs (they all land in bin/, beside the test
// executables) with arguments and collects its exit status and output.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace solvix::testing {

struct ProgramResult {
  int exitCode = -1;
  std::string out;  // standard output, bytes as written
  std::string err;  // standard error
};

// `program` is a file name in the folder of the running test executable
// ("solvix-cli"; ".exe" is added on Windows). Arguments are passed as UTF-8
// (on Windows converted for the wide command line).
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args);

#ifdef _WIN32
// The same with environment variables of the program's own (NAME, value):
// they are set for the program alone, the running test keeps its own.
ProgramResult RunProgramWithEnvironment(const std::string& program, const std::vector<std::string>& args,
                                        const std::vector<std::pair<std::string, std::string>>& environment);
#endif

#ifndef _WIN32
// The same with standard error on a terminal of 80 columns (a pseudo-
// terminal, which turns every line feed into CR LF); `err` is what the
// terminal received.
ProgramResult RunProgramOnTerminal(const std::string& program, const std::vector<std::string>& args);
#endif

// The same for a program given by its full path (a copy placed elsewhere, a
// program of the system).
ProgramResult RunProgramFile(const std::string& path, const std::vector<std::string>& args);

// The folder of the running test executable, which is bin/ of the build.
std::string BinFolder();

// The separator the programs' messages print paths with: this system's own.
#ifdef _WIN32
inline const std::string kShownSeparator = "\\";
#else
inline const std::string kShownSeparator = "/";
#endif

}  // namespace solvix::testing
