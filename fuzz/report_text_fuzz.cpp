// Reads the input as a report file with the report's line source and with
// the line reader, and stops on any difference between the two; every third
// line is kept, and the line after it kept as the reader keeps table rows (an
// 8-bit line as its bytes), and both are checked again once the reading is
// over. The same bytes read from memory (OpenBytes) give the same lines,
// but for an update-agent log, which is recognised in a file only.
//
// Input: one byte for the block size (2 to 65 units) and the way of reading,
// then the file's bytes. The file gets the UTF-16 mark in front unless the
// byte's top bit is set (then it is 8-bit text, converted with code page
// 1252); bit 6 reads the file into blocks instead of mapping it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_temp_file.h"
#include "report/report_text.h"
#include "streams/fl_log_stream.h"
#include "streams/line_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace solvix;
  if (size < 1) return 0;
  // The line reader, and the line source's blocks, read files by path.
  static const fuzz::CFuzzTempFile file("report-text-fuzz");
  std::string bytes = (data[0] & 0x80) ? "" : "\xFF\xFE";
  bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
  file.Write(bytes);
  const WString& path = file.Path();

  CLineReaderAuto reader;
  if (reader.Open(path) != kErrorSuccess) std::abort();
  CTextArena arena;
  std::vector<std::pair<WStringView, WString>> kept;
  KeptByteTable table;
  std::vector<std::pair<CKeptText, WString>> keptText;
  {
    const auto reading = (data[0] & 0x40) ? CReportText::Reading::kBlocks : CReportText::Reading::kMapped;
    CReportText text(&arena, 2 + (data[0] & 0x3F), reading, &table);
    if (text.Open(path) != kErrorSuccess) std::abort();
    // From memory an update-agent log is 8-bit text like any other.
    const bool agentLog = IsUpdateAgentLog(path);
    CReportText inMemory(&arena);
    if (inMemory.OpenBytes(agentLog ? std::string_view() : bytes) != kErrorSuccess) std::abort();
    WString expected;
    WStringView line;
    WStringView memoryLine;
    for (std::size_t index = 0;; ++index) {
      const bool more = reader.ReadLine(expected, 1252);
      if (text.Next(&line, 1252) != more) std::abort();
      if (!agentLog && inMemory.Next(&memoryLine, 1252) != more) std::abort();
      if (!more) break;
      if (line != expected || (!agentLog && memoryLine != expected)) std::abort();
      if (index % 3 == 0) kept.emplace_back(text.Keep(line), expected);
      if (index % 3 == 1) keptText.emplace_back(text.KeepText(line), expected);
    }
  }
  for (const auto& [view, text] : kept) {
    if (view != text) std::abort();
  }
  WString scratch;
  for (const auto& [keptLine, text] : keptText) {
    if (keptLine.Text(&table, &scratch) != text) std::abort();
  }
  return 0;
}
