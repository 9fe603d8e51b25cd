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

// Rule data that a test writes is not signed, so the commands of solvix-cli
// that carry out rules (scan, find) take it with --unsigned-rules.
// WithUnsignedRules adds the flag to such a command line (others stay as
// they are); StripUnsignedRulesNotice takes the run's notice of it (the
// warning line on stderr, the "unsignedRules" field of its JSON) out of what
// it wrote, so that a test compares the rest as it stands. The tests of the
// notice itself look at what the run wrote.
std::vector<std::string> WithUnsignedRules(std::vector<std::string> args);
ProgramResult StripUnsignedRulesNotice(ProgramResult result);
// solvix-cli run both ways.
ProgramResult RunCliOnUnsignedRules(const std::vector<std::string>& args);

// The folder of the running test executable, which is bin/ of the build.
std::string BinFolder();

// The separator the programs' messages print paths with: this system's own.
#ifdef _WIN32
inline const std::string kShownSeparator = "\\";
#else
inline const std::string kShownSeparator = "/";
#endif

}  // namespace solvix::testing
