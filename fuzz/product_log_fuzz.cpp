// Fuzzes the product-log readers: the stamps of the three kinds of log line,
// the pieces of an exist_v5ez2007_event_log line, and every line search over
// a file that holds the input (plain, UTF-16 or an update-agent log).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "checks/common/find_line.h"
#include "checks/productlogs/log_search.h"
#include "engine/param_mgr.h"

namespace {

using namespace solvix;

void Check(bool ok) {
  if (!ok) std::abort();
}

// The file the searches read, removed when the fuzzer ends.
class CLogFile {
 public:
  CLogFile()
      : m_path(std::filesystem::temp_directory_path() / ("sx-product-log-fuzz-" + std::to_string(getpid()) + ".log")),
        m_text(FromUtf8(m_path.string())) {}
  ~CLogFile() {
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
  }
  const WString& Path() const { return m_text; }

 private:
  std::filesystem::path m_path;
  WString m_text;
};

const WString& LogPath() {
  static const CLogFile file;
  return file.Path();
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

  {
    std::ofstream out(ToUtf8(LogPath()), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const WStringArray words = {u"error", u"start"};
  const std::uint32_t now = 1709616615;
  Check(SearchTraceLog(LogPath(), words, 0, now, kLogWindowSeconds) >= -1);
  Check(SearchUpdateLog(LogPath(), words, kMatchAll, now, kLogWindowSeconds) >= -1);
  const std::int32_t pair = SearchTraceLogTwoLine(LogPath(), words, now, kLogWindowSeconds);
  Check(pair == 0 || pair == 1);
  SearchEngineInitLog(LogPath(), words, now);
  Check(FindLineWithKeywords(LogPath(), words, 0, 0, 0) >= -1);
  return 0;
}
