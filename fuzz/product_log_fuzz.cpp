// Fuzzes the product-log readers: the stamps of the three kinds of log line,
// the pieces of an exist_v5ez2007_event_log line, and every line search over
// a file that holds the input (plain, UTF-16 or an update-agent log).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "checks/common/find_line.h"
#include "checks/productlogs/log_search.h"
#include "engine/param_mgr.h"
#include "fuzz/fuzz_temp_file.h"

namespace {

using namespace solvix;

void Check(bool ok) {
  if (!ok) std::abort();
}

// The file the searches read: the searches take a path.
const fuzz::CFuzzTempFile& LogFile() {
  static const fuzz::CFuzzTempFile file("product-log-fuzz");
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const WString line = FromUtf8(bytes);
  std::uint32_t time = 0;
  if (ReadTraceLogStamp(line, &time)) Check(time != 0);
  if (ReadUpdateLogStamp(line, &time)) Check(time != 0);
  if (ReadEngineInitStamp(line, &time)) Check(time != 0);

  WStringArray pieces;
  SplitText(line, u',', &pieces);
  WString source;
  WStringArray texts;
  const ErrorCode parsed = ParseLogSourceParams(pieces, &source, &texts);
  Check(parsed == kErrorSuccess || parsed == kErrorBadFormat || parsed == kErrorInvalidParameter);

  LogFile().Write(bytes);
  const WString& path = LogFile().Path();
  const WStringArray words = {u"error", u"start"};
  const std::uint32_t now = 1709616615;
  // The file is there and read whole: every search reads it to its end.
  std::int32_t index = -1;
  Check(SearchTraceLog(path, words, 0, now, kLogWindowSeconds, &index) == kErrorSuccess && index >= -1);
  Check(SearchUpdateLog(path, words, kMatchAll, now, kLogWindowSeconds, &index) == kErrorSuccess && index >= -1);
  bool found = false;
  Check(SearchTraceLogTwoLine(path, words, now, kLogWindowSeconds, &found) == kErrorSuccess);
  Check(SearchEngineInitLog(path, words, now, &found) == kErrorSuccess);
  Check(FindLineWithKeywords(path, words, 0, 0, 0, &index) == kErrorSuccess && index >= -1);
  return 0;
}
