// A second process for the shared-log tests.
//   trace_child <log file> <tag> <count>
//     writes `count` trouble lines tagged `tag` into the log file, then exits;
//   trace_child --hold <log file> <held file> <release file>
//     takes the log's lock and keeps it, creates <held file> once it holds it,
//     and gives the lock back when <release file> appears (or after two
//     minutes).
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/file.h"
#include "platform/folder.h"
#include "tests/trace/trace_child_lines.h"
#include "trace/trace.h"

namespace {

int HoldLock(const solvix::WString& logFile, const solvix::WString& held, const solvix::WString& release) {
  using namespace solvix;
  TraceHelper::CTraceLog log;
  if (!testing::InitSharedLog(&log, logFile)) return 3;
  CFile lock;
  if (lock.Open(log.LogFile(), FileAccess::kReadWrite, FileDisposition::kOpenAlways) != kErrorSuccess ||
      lock.LockForWriting(60000) != kErrorSuccess) {
    return 4;
  }
  CFile marker;
  if (marker.Open(held, FileAccess::kWrite, FileDisposition::kCreateAlways) != kErrorSuccess) return 5;
  marker.Close();
  for (int waited = 0; !PathExists(release) && waited < 120000; waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  lock.Unlock();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace solvix;
  if (argc == 5 && std::string(argv[1]) == "--hold") return HoldLock(FromUtf8(argv[2]), FromUtf8(argv[3]), FromUtf8(argv[4]));
  if (argc != 4) return 2;
  TraceHelper::CTraceLog log;
  if (!testing::InitSharedLog(&log, FromUtf8(argv[1]))) return 3;
  testing::WriteTaggedLines(&log, FromUtf8(argv[2]), std::atoi(argv[3]));
  return 0;
}
