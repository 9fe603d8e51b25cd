/*
 * Reads, writes and re-dates files for the trace tests, and turns a log file back into lines.
 * Every path goes through PathOf first. ReadDecodedLogLines builds on ReadLogLines and that on
 * ReadBytes, so a file that cannot be opened looks just like an empty one: no bytes and no lines.
 */
#include "tests/trace/trace_test_support.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "streams/encoded_line.h"

namespace solvix::testing {

namespace {

std::filesystem::path PathOf(const WString& text) {
#ifdef _WIN32
  return std::filesystem::path(std::wstring(text.begin(), text.end()));
#else
  return std::filesystem::path(ToUtf8(text));
#endif
}

}  // namespace

std::string ReadBytes(const WString& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const WString& path, std::string_view bytes) {
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TouchLater(const WString& path, int seconds) {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(PathOf(path), ec);
  // Both calls report through ec instead of throwing, so a file that does not exist is left alone.
  if (!ec) std::filesystem::last_write_time(PathOf(path), t + std::chrono::seconds(seconds), ec);
}

bool RemoveFile(const WString& path) {
  std::error_code ec;
  return std::filesystem::remove(PathOf(path), ec);
}

std::vector<std::string> ReadLogLines(const WString& path, bool* complete) {
  // "a\r\nb" gives "a" and "b" with *complete false; "a\r\n" gives only "a" with true. An empty
  // file counts as complete.
  const std::string bytes = ReadBytes(path);
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(pos));
      if (complete) *complete = false;
      return lines;
    }
    lines.push_back(bytes.substr(pos, end - pos));
    pos = end + 2;
  }
  if (complete) *complete = true;
  return lines;
}

bool IsEncodedLine(const std::string& line) {
  const std::string prefix = ToUtf8(EncodedLinePrefix());
  return line.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::string> ReadDecodedLogLines(const WString& path) {
  std::vector<std::string> out;
  for (const std::string& line : ReadLogLines(path)) {
    // FromAscii makes one unit of each byte, so the decoder sees the line's bytes unchanged.
    WString text = FromAscii(line);
    DecodeEncodedLine(text);
    out.push_back(ToUtf8(text));
  }
  return out;
}

}  // namespace solvix::testing
