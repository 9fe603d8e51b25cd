// Reads the input as a report file with the report's line source and with
// the line reader, and stops on any difference between the two; every third
// line is kept, and the line after it kept as the reader keeps table rows (an
// 8-bit line as its bytes), and both are checked again once the reading is
// over.
//
// Input: one byte for the block size (2 to 65 units) and the way of reading,
// then the file's bytes. The file gets the UTF-16 mark in front unless the
// byte's top bit is set (then it is 8-bit text, converted with code page
// 1252); bit 6 reads the file into blocks instead of mapping it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "report/report_text.h"
#include "streams/line_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace solvix;
  if (size < 1) return 0;
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("sx-report-text-fuzz-" + std::to_string(getpid()) + ".txt");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!(data[0] & 0x80)) out.write("\xFF\xFE", 2);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const WString path = FromUtf8(file.string());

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
    WString expected;
    WStringView line;
    for (std::size_t index = 0;; ++index) {
      const bool more = reader.ReadLine(expected, 1252);
      if (text.Next(&line, 1252) != more) std::abort();
      if (!more) break;
      if (line != expected) std::abort();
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
