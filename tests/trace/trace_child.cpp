// A second writer for the shared-log tests: writes `count` trouble lines
// tagged `tag` into the log file, then exits.
//   trace_child <log file> <tag> <count>
#include <cstdlib>
#include <string>

#include "tests/trace/trace_child_lines.h"
#include "trace/trace.h"

int main(int argc, char** argv) {
  using namespace solvix;
  if (argc != 4) return 2;
  TraceHelper::CTraceLog log;
  if (!testing::InitSharedLog(&log, FromUtf8(argv[1]))) return 3;
  testing::WriteTaggedLines(&log, FromUtf8(argv[2]), std::atoi(argv[3]));
  return 0;
}
